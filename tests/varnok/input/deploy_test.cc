// When the deploy screen's pointer is free, and what it presses.
#include <gmock/gmock.h>

#include "tests/support/log_capture.h"
#include "tests/support/scoped_state.h"
#include "varnok/input/deploy/deploy_state.h"
#include "varnok/input/deploy/spawn_mouse.h"

namespace varnok {
namespace {

using namespace std::chrono_literals;

bool Read(bool in_match, bool no_soldier) {
  qor::kernel::Gamepad pad{};
  SpawnMousePad(pad, in_match, no_soldier);
  return SpawnMouseActive();
}

TEST(SpawnMouse, IsFreeAfterALongStreakWithoutSoldierOrAtTheScreensCommands) {
  test::ManualClock clock;
  const test::LogCapture log;
  EXPECT_FALSE(Read(true, true));
  clock.Advance(250ms);
  EXPECT_FALSE(Read(true, true));
  clock.Advance(310ms);
  EXPECT_FALSE(Read(true, true)) << "a gap of 0.31 s starts a new streak";
  clock.Advance(250ms);
  EXPECT_FALSE(Read(true, true));
  clock.Advance(250ms);
  EXPECT_FALSE(Read(true, true));
  clock.Advance(250ms);
  EXPECT_TRUE(Read(true, true));
  EXPECT_FALSE(Read(false, true));

  SpawnMouseCommand("selectKit", "2");
  EXPECT_TRUE(Read(true, false));
  clock.Advance(2499ms);
  EXPECT_TRUE(Read(true, false));
  SpawnMouseCommand("doSpawn", nullptr);
  EXPECT_FALSE(Read(true, false));
  SpawnMouseCommand(nullptr, "1");
  EXPECT_EQ(Deploy().screen_kit, 2);
  EXPECT_EQ(log.Count("VN spawn mouse: the pointer is free (deploy screen)"), 2);
  EXPECT_EQ(log.Count("VN spawn mouse: the pointer is the game's again"), 2);

  const test::ScopedFlag off("vn_spawn_mouse", "false");
  SpawnMouseCommand("selectKit", "1");
  EXPECT_FALSE(Read(true, true));
}

TEST(SpawnMouse, PressesQueuedActionsOneAfterAnother) {
  test::ManualClock clock;
  SpawnMouseCommand("selectKit", "0");
  ASSERT_TRUE(Read(true, false));
  {
    DeployState& state = Deploy();
    std::lock_guard lock(state.mutex);
    for (int i = 0; i < 9; ++i) state.Queue({.buttons = uint16_t(1u << i)});
    EXPECT_EQ(state.queue.size(), 8u) << "a ninth waits in vain";
  }
  const auto buttons = [] {
    qor::kernel::Gamepad pad{};
    SpawnMousePad(pad, true, false);
    return int{pad.buttons};
  };
  EXPECT_EQ(buttons(), 1);
  clock.Advance(119ms);
  EXPECT_EQ(buttons(), 1);
  clock.Advance(1ms);
  EXPECT_EQ(buttons(), 0);
  clock.Advance(139ms);
  EXPECT_EQ(buttons(), 0);
  clock.Advance(1ms);
  EXPECT_EQ(buttons(), 2);
}

}  // namespace
}  // namespace varnok
