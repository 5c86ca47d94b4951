#include "qor/ui/key_names.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include "qor/cvar/registry.h"
#include "qor/ui/key_binds.h"
#include "tests/support/ui/dialog_harness.h"

namespace qor::ui {
namespace {

using enum VirtualKey;

KeySet Keys(std::initializer_list<VirtualKey> keys) {
  KeySet set;
  for (VirtualKey key : keys) set.Set(key);
  return set;
}

TEST(KeyBindingTest, ReadsAlternativesAndCombinations) {
  const struct {
    const char* text;
    KeySet down;
    bool held;
  } cases[] = {
      {"W,Up", Keys({kUp}), true},
      {" r , MB4 ,,X", Keys({kR}), true},
      {"Mouse5", Keys({kMouseX2}), true},
      {"Shift", Keys({kRightShift}), true},
      {"Control+G", Keys({kLeftControl, kG}), true},
      {"Control+G", Keys({kG}), false},
      {"Nonsense+G", Keys({kG}), false},
      {"WheelUp,Q", Keys({kW}), false},
      {"1", Keys({kNumpad1}), false},
      {"", Keys({kW}), false},
      {",+,", Keys({kPlus, kComma}), false},
  };
  for (const auto& c : cases) EXPECT_EQ(KeyBinding(c.text).IsHeld(c.down), c.held) << c.text;
}

TEST(KeyTableTest, EveryNameIsSeenThroughImGui) {
  test::DialogHarness ui;
  KeySet down;
  test::FunctionDialog dialog(&ui.drawer(), [&] { down = ImGuiKeysDown(); });
  for (const KeyInfo& info : KeyTable()) {
    ui.SetDown(info.key, true);
    for (const KeyInfo& other : KeyTable()) {
      EXPECT_EQ(KeyBinding(other.name).IsHeld(down), other.name == info.name)
          << info.name << " is down; " << other.name;
    }
    ui.SetDown(info.key, false);
  }
}

TEST(KeyBindsTest, FollowsItsFlag) {
  int runs = 0;
  cvar::SetFlagByName("bind_test", "Alt+F3");  // As a saved value that comes before the bind.
  RegisterBind("bind_test", "F2", "A test", [&] { ++runs; });
  EXPECT_EQ(cvar::GetFlagInfo("bind_test")->default_text, "F2");

  RunKeyBinds(kF2, Keys({kF2}));
  RunKeyBinds(kLeftAlt, Keys({kLeftAlt, kF3}));
  EXPECT_EQ(runs, 0);
  RunKeyBinds(kF3, Keys({kLeftAlt, kF3}));
  EXPECT_EQ(runs, 1);

  EXPECT_TRUE(cvar::SetFlagByName("bind_test", ""));
  RunKeyBinds(kF3, Keys({kLeftAlt, kF3}));
  EXPECT_EQ(runs, 1);
  UnregisterBind("bind_test");
  EXPECT_FALSE(cvar::GetFlagInfo("bind_test"));
}

}  // namespace
}  // namespace qor::ui
