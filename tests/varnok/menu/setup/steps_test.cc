/*
 * Takes a player through the setup pages with pad taps, clicks and keys, and checks the outcome in
 * the menu's state, the saved settings and the log. Each case starts on the page it needs, and its
 * presses build on each other, so their order counts. Forward presses lead from settings or
 * prompts to voice and on to ready; B goes back from ready to voice to prompts.
 */
#include "qor/cvar/registry.h"
#include "tests/varnok/menu/setup/setup_test.h"
#include "varnok/menu/api/menu_api.h"
#include "varnok/menu/settings/settings_page.h"
#include "varnok/menu/setup/name_step.h"

namespace varnok::menu {
namespace {

using qor::cvar::GetFlagByName;

TEST_F(SetupTest, SettingsStepsMoveOnOncePerGapAndGoBackToTheName) {
  StartLauncher(Page::kSetupSettings);
  Tap(kPadRightBumper);
  Tap(kPadRightBumper);
  EXPECT_EQ(flow().setup_sub_step, kSubStepGraphics) << "the second press came too soon";
  EXPECT_EQ(menu->page, Page::kSetupSettings);
  // A bumper press that comes too soon is dropped, not kept for later: of the three presses two
  // count, which ends at Controls.
  Wait(0.4);
  Tap(kPadRightBumper);
  ui.RunFrames();
  EXPECT_EQ(flow().setup_sub_step, kSubStepControls);
  EXPECT_EQ(menu->settings_view.tab, kTabControls);
  menu->settings_view.controls_sub_page = kSubPageBindings;
  Tap(kPadB);
  EXPECT_EQ(menu->settings_view.controls_sub_page, kNoSubPage);
  EXPECT_EQ(flow().setup_sub_step, kSubStepControls);
  // Presses back need no Wait between them: they go from Controls to Graphics, to the sub-step
  // before it, then out to the name page.
  Tap(kPadB);
  Tap(kPadB);
  Tap(kPadB);
  EXPECT_EQ(menu->page, Page::kSoldierName);
  EXPECT_TRUE(menu->State<NameStep>().name_in_setup);
}

TEST_F(SetupTest, AutoDetectWithoutATimingTakesTheFastTierAndLeavesOutTheRest) {
  StartLauncher(Page::kSetupSettings);
  Tap(kPadStart);
  EXPECT_EQ(menu->page, Page::kSetupVoice);
  EXPECT_EQ(Saved("auto_detect_gpu"), "pending");
  EXPECT_EQ(Saved("auto_detect_fps"), Saved("frame_rate"));

  // Twelve times 5.58 is 66.96, which the log gives as 12.0 times the reference card's time. With
  // a time to go by, the same press ends in done instead of pending.
  game->gpu_time = 5.58 * 12;
  Show(Page::kSetupSettings);
  Tap(kPadStart);
  EXPECT_EQ(Saved("auto_detect_gpu"), "done");
  EXPECT_TRUE(log.Has("12.0 times an RTX 4070 Ti's time"));
}

TEST_F(SetupTest, TheSkipQuestionKeepsItsClicksFromTheRowsBeneath) {
  StartLauncher(Page::kSetupSettings);
  Tap(kPadY);
  ASSERT_TRUE(flow().skip_question_open);
  // Taken with the question already open, so a click that got through to a row would show as a
  // changed row or file.
  const std::string before = user_dir.Read("varnok-settings.txt");
  const int row = menu->row;
  // Both answers lie over rows of the display tab.
  ClickAt(520, 422);
  EXPECT_FALSE(flow().skip_question_open);
  EXPECT_EQ(menu->page, Page::kSetupSettings);
  EXPECT_EQ(menu->row, row);
  EXPECT_EQ(user_dir.Read("varnok-settings.txt"), before);

  Tap(kPadY);
  Tap(kPadRight);
  Tap(kPadA);
  EXPECT_EQ(menu->page, Page::kSetupVoice);
  EXPECT_TRUE(log.Has("VN launcher: setup settings skipped"));
}

TEST_F(SetupTest, PromptsPreviewTheHighlightAndAChoiceStaysOnThePage) {
  StartLauncher(Page::kSetupPrompts, "cvar.vn_button_prompts = ps2\n");
  Tap(kPadUp);
  EXPECT_EQ(flow().prompt_cursor, 6) << "from Automatic up to the keyboard";
  // The first Down returns to Automatic, the second reaches the xbox360 that A saves below.
  Tap(kPadDown);
  Tap(kPadDown);
  GameMenuPad(kPadY | kPadStart, 0, 0);
  GameMenuPad(0, 0, 0);
  ui.RunFrames();
  EXPECT_EQ(menu->page, Page::kSetupPrompts) << "Y and Start do nothing here";
  EXPECT_FALSE(flow().skip_question_open);
  Tap(kPadA);
  EXPECT_EQ(Saved("cvar.vn_button_prompts"), "xbox360");
  EXPECT_EQ(GetFlagByName("vn_button_prompts"), "xbox360");
  EXPECT_EQ(menu->page, Page::kSetupPrompts);
  Tap(kPadRightBumper);
  EXPECT_EQ(menu->page, Page::kSetupVoice);
}

TEST_F(SetupTest, VoicePreselectsOpenMicUnlessPushWasStored) {
  // Only the exact word push gives choice 1. Off, the capitalised Push and an empty store all give
  // 0, open mic.
  const std::pair<std::string_view, int> kStored[] = {{"", 0},
                                                      {"cvar.vn_voice_mode = push\n", 1},
                                                      {"cvar.vn_voice_mode = off\n", 0},
                                                      {"cvar.vn_voice_mode = Push\n", 0}};
  for (auto [settings, choice] : kStored) {
    Start(Page::kSetupVoice, settings);
    EXPECT_EQ(flow().voice_choice, choice) << settings;
  }
  // The loop's last start leaves choice 0, so X has no key to capture. Right then moves to push to
  // talk, choice 1.
  Tap(kPadX);
  EXPECT_TRUE(menu->input.capture_flag.empty()) << "open mic has no key";
  Tap(kPadRight);
  Tap(kPadA);
  EXPECT_EQ(Saved("cvar.vn_voice_mode"), "push");
  EXPECT_EQ(menu->page, Page::kSetupReady);
  EXPECT_TRUE(log.Has("VN setup: voice chat push to talk (push to talk key B)"));
  Tap(kPadB);
  Tap(kPadB);
  EXPECT_EQ(menu->page, Page::kSetupPrompts);
  EXPECT_EQ(flow().voice_choice, 1) << "kept for a return";
}

TEST_F(SetupTest, LeavingAStepEndsItsKeyCaptureAndKeepsTheOldKey) {
  StartLauncher(Page::kSetupVoice, "cvar.vn_voice_mode = push\n");
  Tap(kPadX);
  ASSERT_EQ(menu->input.capture_flag, "keybind_push_to_talk");
  ui.RunFrames();
  Tap(kPadB);
  EXPECT_EQ(menu->page, Page::kSetupVoice) << "B waits while the key is captured";
  // The GOT IT prompt, at the strip's start.
  ClickAt(62, 676);
  EXPECT_EQ(menu->page, Page::kSetupReady);
  EXPECT_TRUE(menu->input.capture_flag.empty());
  // A capture still running would take Q as the new key. The B expected below is the keyboard key
  // bound before, not the pad's button.
  ui.Press(Key::kQ);
  EXPECT_EQ(menu->Cvar("keybind_push_to_talk"), "B");
}

// Every key but Escape is the one the capture takes, so the strip's one cue keeps the old key, by
// a click too, and the step stays.
TEST_F(SetupTest, WhileAKeyIsCapturedTheStripOffersOnlyToKeepTheOldOne) {
  StartLauncher(Page::kSetupVoice, "cvar.vn_voice_mode = push\n");
  Tap(kPadX);
  ASSERT_EQ(menu->input.capture_flag, "keybind_push_to_talk");
  ui.RunFrames();
  // The same spot moves the step on in the case before, where a pad B comes first. Here the click
  // only ends the capture.
  ClickAt(62, 676);
  EXPECT_EQ(menu->page, Page::kSetupVoice);
  EXPECT_TRUE(menu->input.capture_flag.empty());
  ui.Press(Key::kQ);
  EXPECT_EQ(menu->Cvar("keybind_push_to_talk"), "B");
}

TEST_F(SetupTest, TheReadyStepThanksByNameAndSaysWhenItRestarts) {
  const test::ScopedEnv no_open("VN_DEV_NO_OPEN", "1");
  StartLauncher(Page::kSetupReady, "player_name = Ana-15\n");
  menu->launcher.mode = false;
  // This build names no community invitation, which the card says; it shows no key.
  const test::Picture ready = ui.Screenshot("ready-community");
  EXPECT_TRUE(test::PlainAround(ready, 795, 326)) << "the key's place";
  // Nor does the report note send anyone there: it says so, in a shorter line.
  EXPECT_TRUE(test::PlainAround(ready, 1050, 249, 5)) << "the end of the note's line";
  Tap(kPadX);
  EXPECT_FALSE(log.Has("VN launcher: opening"));
  EXPECT_EQ(menu->page, Page::kSetupReady);
  Tap(kPadB);
  EXPECT_EQ(menu->page, Page::kSetupVoice);
  Show(Page::kSetupReady);
  ui.Screenshot("ready-no-restart");
  // Picks whichever value is not the present one, 1 to 0.5 and all else to 1, so the setting
  // changes whatever it started as and ChangedStartKeys has something to list.
  menu->SetCvar("vn_render_scale", menu->Cvar("vn_render_scale") == "1" ? "0.5" : "1");
  ui.RunFrames();
  ui.Screenshot("ready-restart");
  EXPECT_FALSE(ChangedStartKeys(*menu).empty());
}

}  // namespace
}  // namespace varnok::menu
