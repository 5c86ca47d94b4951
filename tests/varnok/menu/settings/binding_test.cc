// Key and button binding: the value of a bind flag, the capture with real key and mouse events, the
// controller's swap and the resets.
#include "qor/cvar/registry.h"
#include "qor/ui/key_names.h"
#include "tests/varnok/menu/settings/settings_test.h"
#include "varnok/menu/settings/bind_value.h"
#include "varnok/menu/settings/body/body.h"
#include "varnok/menu/settings/tabs/remap.h"

namespace varnok::menu {
namespace {

using qor::cvar::GetFlagByName;
using testing::ElementsAre;

// A bind flag is a comma-separated list that fills four slots: two for keys, then two for mouse
// names, each pair in list order. Blanks round a name and empty entries do not count, and a name
// beyond its pair is lost: " R , MB4 ,,X,Y" gives the keys R and X and the mouse name MB4, and
// drops Y.
TEST(BindSlots, SortsKeysAndMouseNamesAndDropsTheExtraOnes) {
  EXPECT_THAT(BindSlots(" R , MB4 ,,X,Y"), ElementsAre("R", "X", "MB4", ""));
  EXPECT_THAT(BindSlots("WheelUp,E"), ElementsAre("E", "", "WheelUp", ""));
  EXPECT_THAT(BindSlots("Mouse4,LMB,RMB,A"), ElementsAre("A", "", "Mouse4", "LMB"));
  EXPECT_THAT(BindSlots(""), ElementsAre("", "", "", ""));
}

TEST(BindingSlots, AreNarrowerWhenTheRowHasTheControllersToo) {
  // The controller's slot is number 0 where the row has one, so the last slot is 4 with it and 3
  // without. The expected figures are multiplied by the scale of 2.
  SettingRow with_pad, without_pad;
  with_pad.slots = {"A", "R", "", "MB4", ""};
  without_pad.slots = {"R", "", "MB4", ""};
  const auto width = [](const SettingRow& row, int slot) {
    return PlaceRows({row}, {{0, 0}, {600, 400}}, 2)[0].SlotBox(slot).width();
  };
  EXPECT_FLOAT_EQ(width(with_pad, 4), 66 * 2);
  EXPECT_FLOAT_EQ(width(without_pad, 3), 82 * 2);
  EXPECT_FLOAT_EQ(PlaceRows({without_pad}, {{0, 0}, {600, 400}}, 2)[0].SlotBox(3).max.x,
                  600 - 18 * 2);
}

class BindingTest : public SettingsTest {
 protected:
  // Row numbers on the bindings page, counted from 0. They follow the order in which the page
  // builds its rows, so a row added above them shifts them.
  static constexpr int kReload = 8;  // keybind_x
  static constexpr int kZoom = 5;    // keybind_left_trigger
  static constexpr int kJump = 6;    // keybind_a
  static constexpr int kToggleWeapon = 11;

  void SetUp() override {
    Open(kTabControls,
         "cvar.keybind_x = R\ncvar.keybind_left_trigger = RMB\ncvar.keybind_right_shoulder = Q\n"
         "cvar.vn_wheel_bindable = true\n",
         kSubPageBindings);
    // While this flag is false, the next frame adds the wheel to keybind_right_shoulder, which
    // would spoil the plain Q that the wheel test starts from.
    menu->SetCvar("vn_wheel_bindable", "true");
  }
  // Puts the cursor on the slot (1, 2 keys; 3, 4 mouse) and presses A on it.
  void CaptureInto(int row, int slot) {
    menu->row = row;
    // The slots are 0 to 4, so four steps left reach slot 0 from anywhere, provided that a press
    // at slot 0 moves nothing. Slot 0 is the controller's, so one step right of it is the first
    // key.
    for (int step = 0; step < 4; ++step) Tap(kPadLeft);
    for (int step = 0; step < slot; ++step) Tap(kPadRight);
    Tap(kPadA);
    ASSERT_FALSE(Capturing().empty());
  }
  // Empty while no capture waits; otherwise the flag's name without the cvar. prefix of the
  // settings file.
  const std::string& Capturing() const { return menu->input.capture_flag; }
  // In pixels: the stage is the window at 1280 x 720.
  ImVec2 SlotCentre(int row, int slot) {
    const SettingRows rows = Rows(kTabControls);
    // The rectangle and the scale of 1 must match where the page puts its rows in that window. No
    // scroll offset goes in, so the row has to be one that shows without scrolling.
    const auto placed = PlaceRows(rows, {{288, 199}, {907, 640}}, 1);
    return placed[row].SlotBox(slot).centre();
  }
};

TEST_F(BindingTest, AKeyFillsItsSlotAndAMouseButtonItsOwn) {
  CaptureInto(kReload, 2);
  ui.Press(Key::kF2);
  ui.Press(Key::kMouseRight);
  EXPECT_EQ(Capturing(), "keybind_x") << "F2 and mouse buttons are no keys to take";
  ui.Press(Key::kG);
  EXPECT_EQ(Capturing(), "");
  EXPECT_EQ(menu->Cvar("keybind_x"), "R,G");
  EXPECT_EQ(Saved("cvar.keybind_x"), "R,G");
  EXPECT_TRUE(log.Has("VN bindings: keybind_x slot 2 -> G (now \"R,G\")"));

  CaptureInto(kReload, 3);
  ui.Press(Key::kH);
  EXPECT_EQ(Capturing(), "keybind_x") << "a key is no mouse button";
  ui.Press(Key::kMouseX1);
  EXPECT_EQ(menu->Cvar("keybind_x"), "R,G,MB4");

  // A name moves within its pair.
  CaptureInto(kReload, 1);
  // G already sits in slot 2. Taking it for slot 1 replaces R and empties slot 2, and since empty
  // slots are not written, the value becomes G,MB4 and does not name G twice.
  ui.Press(Key::kG);
  EXPECT_EQ(menu->Cvar("keybind_x"), "G,MB4");
}

TEST_F(BindingTest, TheHeldEnterThatStartedACaptureIsNotTaken) {
  menu->row = kReload;
  Tap(kPadRight);
  // Down without a release: this press starts the capture, and neither the second it is held nor
  // its release may then count as the answer.
  ui.SetDown(Key::kReturn, true);
  ASSERT_EQ(Capturing(), "keybind_x");
  ui.RunFor(std::chrono::seconds(1));
  ui.SetDown(Key::kReturn, false);
  EXPECT_EQ(Capturing(), "keybind_x");
  EXPECT_EQ(menu->Cvar("keybind_x"), "R");
  ui.Press(Key::kReturn);
  EXPECT_EQ(menu->Cvar("keybind_x"), "Return") << "a fresh press is taken";
}

TEST_F(BindingTest, TheClickThatEndsAMouseCaptureIsUsedUp) {
  CaptureInto(kReload, 3);
  const ImVec2 slot = SlotCentre(kReload, 3);
  ui.MoveMouse(slot.x, slot.y);
  EXPECT_EQ(menu->row, kReload);
  ui.Click(slot.x, slot.y);
  // The extra frames give the click time to reach the page as well; if the capture did not use it
  // up, it would open slot 3 again.
  ui.RunFrames(3);
  EXPECT_EQ(menu->Cvar("keybind_x"), "R,LMB");
  EXPECT_EQ(Capturing(), "") << "the click over the slot began no new capture";
  EXPECT_EQ(menu->row, kReload);

  // Over another row, the ending click neither moves the cursor nor changes that row.
  CaptureInto(kJump, 3);
  const ImVec2 other = SlotCentre(kZoom, 3);
  ui.MoveMouse(other.x, other.y);
  ui.Click(other.x, other.y, Key::kMouseMiddle);
  ui.RunFrames(2);
  EXPECT_EQ(menu->row, kJump);
  EXPECT_EQ(Capturing(), "");
  // BindSlots leaves out the controller, so slot 3 of the page is index 2 here. Only that slot is
  // compared, because SetUp gives keybind_a no value.
  EXPECT_EQ(BindSlots(menu->Cvar("keybind_a"))[2], "MMB");
  EXPECT_EQ(menu->Cvar("keybind_left_trigger"), "RMB");
}

TEST_F(BindingTest, TheWheelIsTakenOnlyByTheButtonActions) {
  CaptureInto(kZoom, 4);
  ui.TurnWheel(-1);
  EXPECT_EQ(Capturing(), "keybind_left_trigger");
  EXPECT_EQ(menu->settings_view.scroll, 0) << "nor does the notch scroll";
  Tap(kPadB);
  CaptureInto(kToggleWeapon, 3);
  ui.TurnWheel(-1);
  EXPECT_EQ(Capturing(), "");
  EXPECT_EQ(menu->Cvar("keybind_right_shoulder"), "Q,WheelDown");
}

TEST_F(BindingTest, EscapeKeepsTheSlotAndAHeldOneClearsIt) {
  CaptureInto(kReload, 1);
  ui.Press(Key::kEscape);
  ui.RunFrames();
  EXPECT_EQ(Capturing(), "");
  EXPECT_EQ(menu->Cvar("keybind_x"), "R");
  // The Escape that ends a capture must not count as a step back too, which would leave the
  // bindings page.
  EXPECT_EQ(menu->page, Page::kSettings);
  EXPECT_EQ(menu->settings_view.controls_sub_page, kSubPageBindings);

  CaptureInto(kReload, 1);
  ui.SetDown(Key::kEscape, true);
  // Long enough to count as held. The slot is cleared while the key is still down, so the frames
  // after it check that the rest of the same press does not go back a page.
  ui.RunFor(std::chrono::milliseconds(700));
  EXPECT_EQ(Capturing(), "");
  EXPECT_EQ(menu->Cvar("keybind_x"), "");
  EXPECT_TRUE(log.Has("VN bindings: keybind_x slot 1 -> cleared (now \"\")"));
  ui.RunFrames(5);
  ui.SetDown(Key::kEscape, false);
  ui.RunFrames(2);
  EXPECT_EQ(menu->settings_view.controls_sub_page, kSubPageBindings) << "the held Escape went";
}

TEST_F(BindingTest, TheControllerEndsACaptureAndLeavingEndsOne) {
  CaptureInto(kReload, 1);
  Tap(kPadB);
  EXPECT_EQ(Capturing(), "");
  EXPECT_EQ(menu->settings_view.controls_sub_page, kSubPageBindings);
  EXPECT_EQ(menu->Cvar("keybind_x"), "R");

  // A tab that is clicked.
  CaptureInto(kReload, 1);
  ClickAt(150, 190);
  EXPECT_EQ(Capturing(), "");
  EXPECT_EQ(menu->settings_view.tab, kTabDisplay);
  ui.Press(Key::kG);
  EXPECT_EQ(menu->Cvar("keybind_x"), "R");

  // Start, which closes a menu that was opened from the pause page.
  ShowSettingsRows(*menu, kTabControls, kSubPageBindings);
  menu->from_pause.settings = true;
  CaptureInto(kReload, 1);
  Tap(kPadStart);
  EXPECT_FALSE(menu->open);
  EXPECT_EQ(Capturing(), "");
  ui.Press(Key::kG);
  EXPECT_EQ(menu->Cvar("keybind_x"), "R");
}

// Every key but Escape is the one a capture takes, so its strip offers Escape's cue alone, a click
// on which keeps the old key; where the page's own cues lay, a click does nothing.
TEST_F(BindingTest, TheStripOffersOnlyWhatKeepsTheOldKeyWhileACaptureWaits) {
  CaptureInto(kReload, 1);
  ClickAt(400, 680);
  EXPECT_EQ(Capturing(), "keybind_x");
  EXPECT_EQ(menu->settings_view.tab, kTabControls);
  ui.Screenshot("settings-capture-strip");
  ClickAt(100, 680);
  EXPECT_EQ(Capturing(), "");
  EXPECT_EQ(menu->settings_view.controls_sub_page, kSubPageBindings);
  ui.Press(Key::kG);
  EXPECT_EQ(menu->Cvar("keybind_x"), "R");
}

TEST_F(BindingTest, TheControllerSlotSwapsWithTheNextButton) {
  ResetRemapping(*menu);
  menu->row = kJump;
  // Slot 0 is the controller's, where A does not wait for a button but moves the action on at
  // once. Action a goes from button A to B, and B's old action b goes to A, so no action is lost.
  for (int step = 0; step < 4; ++step) Tap(kPadLeft);
  Tap(kPadA);
  EXPECT_EQ(menu->Cvar("vn_remap_b"), "a");
  EXPECT_EQ(menu->Cvar("vn_remap_a"), "b");
  EXPECT_TRUE(log.Has("VN settings: the controller's B now does a (A does b)"));
  EXPECT_EQ(Row(Rows(kTabControls), "Jump / change seat").slots[0], "B");

  // Each button gets its own action except rt, which gets none, so nothing fires. With no old
  // button to swap with, the action simply goes to A.
  for (const RemappableButton& button : kButtons) {
    menu->SetCvar(fmt::format("vn_remap_{}", button.name),
                  button.name == std::string_view("rt") ? "none" : button.name);
  }
  EXPECT_EQ(Row(Rows(kTabControls), "Fire").slots[0], "");
  MoveActionToNextButton(*menu, "rt");
  EXPECT_EQ(menu->Cvar("vn_remap_a"), "rt");
  EXPECT_TRUE(log.Has("VN settings: the controller's A now does rt (nothing else does -)"));
}

TEST_F(BindingTest, ResetsPutTheRegisteredDefaultsBack) {
  menu->SetCvar("vn_remap_x", "none");
  Row(Rows(kTabControls), "Reset bindings").action();
  for (std::string_view flag : {"keybind_x", "keybind_right_shoulder", "keybind_push_to_talk"}) {
    const auto info = qor::cvar::GetFlagInfo(flag);
    ASSERT_TRUE(info) << flag;
    EXPECT_EQ(menu->Cvar(flag), info->default_text) << flag;
  }
  EXPECT_EQ(menu->Cvar("vn_remap_x"), "x");
  // The wheel stays with the weapon.
  EXPECT_THAT(menu->Cvar("keybind_right_shoulder"), testing::HasSubstr("WheelUp"));
}

TEST_F(BindingTest, TheWheelIsMovedOnceOntoTheWeaponToggle) {
  menu->SetCvar("vn_wheel_bindable", "false");
  ui.RunFrames();
  // The names are added behind what the flag held, and vn_wheel_bindable turns true so that later
  // frames do not do it again.
  EXPECT_EQ(menu->Cvar("keybind_right_shoulder"), "Q,WheelUp,WheelDown");
  EXPECT_EQ(menu->Cvar("vn_wheel_bindable"), "true");

  menu->SetCvar("keybind_right_shoulder", "Q");
  // The wheel already has a use here, so the shoulder keeps its plain Q, yet vn_wheel_bindable
  // still turns true.
  menu->SetCvar("keybind_x", "WheelUp");
  menu->SetCvar("vn_wheel_bindable", "false");
  ui.RunFrames();
  EXPECT_EQ(menu->Cvar("keybind_right_shoulder"), "Q");
  EXPECT_EQ(GetFlagByName("vn_wheel_bindable"), "true");
}

TEST(KeyNames, TheCaptureWritesTheNamesOfTheTableAndTheRuntimeReadsThemBack) {
  std::vector<std::string_view> taken;
  for (const qor::ui::KeyInfo& key : qor::ui::KeyTable()) {
    if (key.kind == qor::ui::KeyKind::kReserved) continue;
    taken.push_back(key.name);
    // Has, not equality, leaves room for a name that stands for several keys. A name that did not
    // lead back to its key would be saved by a capture and then never match the key that was
    // pressed.
    EXPECT_TRUE(qor::ui::KeysNamed(key.name).Has(key.key)) << key.name;
  }
  const std::vector<std::string_view> named{
      "A",          "Z",           "0",          "9",           "Numpad0",  "Numpad9",
      "Space",      "Return",      "Backspace",  "Tab",         "Up",       "Down",
      "Left",       "Right",       "Semicolon",  "Quote",       "Shift",    "Control",
      "Alt",        "CapsLock",    "Backtick",   "Minus",       "Plus",     "Comma",
      "Period",     "Slash",       "Backslash",  "LBracket",    "RBracket", "Delete",
      "Insert",     "Home",        "End",        "PageUp",      "PageDown", "NumpadEnter",
      "NumpadPlus", "NumpadMinus", "NumpadStar", "NumpadSlash", "F1",       "F3",
      "F12",        "LMB",         "RMB",        "MMB",         "MB4",      "MB5"};
  for (std::string_view name : named) EXPECT_THAT(taken, testing::Contains(name));
  for (std::string_view name : {"F2", "Escape", "PrintScreen", "NumLock", "F13"}) {
    EXPECT_THAT(taken, testing::Not(testing::Contains(name)));
  }
}

}  // namespace
}  // namespace varnok::menu
