/*
 * Runs the menu's frames with the probe page and checks what reaches a page and what the menu does
 * around it: input, opening and closing, calls to the game, saved settings and restarts. A test
 * usually starts a page, feeds input or sets fields of the fake game, lets frames run and then
 * reads the presses, calls, log or settings. TakePresses empties the record, so a check sees just
 * what came since the last one. Within one frame, presses are listed in the order of kControls,
 * whatever order they were made in.
 */
#include "tests/support/virtual_pad.h"
#include "tests/varnok/menu/core/core_test.h"
#include "varnok/menu/api/menu_api.h"
#include "varnok/menu/core/launcher.h"
#include "varnok/menu/settings/settings_page.h"

namespace varnok::menu {
namespace {

using testing::ElementsAre;

TEST_F(CoreTest, NoMenuIsMadeBesideTheOneOrWithoutTheLauncher) {
  Create();
  EXPECT_EQ(CreateGameMenu(&ui.drawer(), user_dir.path(), {}), nullptr);
  // The first menu has to go, or it would be the reason for the null results below and the flags
  // would prove nothing.
  menu.reset();
  for (const auto& [flag, value] : {std::pair{"vn_launcher", "false"}, {"server", "true"}}) {
    const test::ScopedFlag off(flag, value);
    EXPECT_EQ(CreateGameMenu(&ui.drawer(), user_dir.path(), {}), nullptr) << flag;
  }
}

TEST_F(CoreTest, APadPressAndItsKeyEchoCountOnceAndPromptsFollowTheDevice) {
  Start(Page::kMainMenu);
  Tap(kPadA);
  ui.Press(Key::kReturn);
  EXPECT_EQ(TakePresses(), "a ");
  // Return right after the pad's A was taken for its echo; after 0.3 s the same key counts as a
  // press of its own.
  Wait(0.3);
  ui.Press(Key::kReturn);
  EXPECT_TRUE(LauncherKeyboardLast());
  // Two frames report the same push of the stick, yet down and right are counted once each. A
  // negative y is down here, the reverse of SDL's axis.
  for (int held = 0; held < 2; ++held) {
    GameMenuPad(0, 16001, -16001);
    ui.RunFrames();
  }
  EXPECT_EQ(TakePresses(), "a down right ");
  EXPECT_FALSE(LauncherKeyboardLast());
}

// As in the game, and as the prompts of a controller's A promise a keyboard player.
TEST_F(CoreTest, SpaceIsAButWhereAFieldTakesTheText) {
  Start(Page::kLauncherHome);
  ui.Press(Key::kSpace);
  EXPECT_EQ(TakePresses(), "a ");
  EXPECT_TRUE(LauncherKeyboardLast());
  // The probe draws no field, so it is the page that decides: Space adds no press here, and the
  // one "a " is Return's.
  Show(Page::kSoldierName);
  ui.Press(Key::kSpace);
  ui.Press(Key::kReturn);
  EXPECT_EQ(TakePresses(), "a ");
}

// Space is the game's A as well, and P its Start: the key that closes the menu reaches the game
// only once it has been let go, as a button that the menu took does. A key held from before does
// not keep the pad from the game.
TEST_F(CoreTest, TheKeyThatClosesTheMenuIsNoPressForTheGame) {
  Start(Page::kPause);
  probe().draw = [](Frame& frame) {
    if (frame.input.a) frame.menu.open = false;
  };
  ui.SetDown(Key::kSpace, true);
  Wait(0.5);
  // menu->open turns false at the press, but GameMenuOpen stays true for as long as the closing
  // key is down.
  EXPECT_FALSE(menu->open);
  EXPECT_TRUE(GameMenuOpen());
  ui.SetDown(Key::kSpace, false);
  EXPECT_FALSE(GameMenuOpen());

  Show(Page::kPause);
  ui.SetDown(Key::kW, true);
  ui.Press(Key::kReturn);
  EXPECT_FALSE(menu->open);
  EXPECT_FALSE(GameMenuOpen());
  ui.SetDown(Key::kW, false);
}

TEST_F(CoreTest, AHeldEscapeBacksOutOncePerPressWhileArrowsRepeat) {
  Start(Page::kMainMenu);
  ui.SetDown(Key::kEscape, true);
  Wait(1);
  ui.SetDown(Key::kEscape, false);
  EXPECT_EQ(TakePresses(), "b ");
  ui.SetDown(Key::kDown, true);
  Wait(1);
  ui.SetDown(Key::kDown, false);
  // Two downs prove the repeat; how many more fit into the second is left open.
  EXPECT_THAT(TakePresses(), testing::StartsWith("down down "));
}

TEST_F(CoreTest, TheLauncherReadsControllersItself) {
  // Lets SDL deliver pad events even if no window of the process has the focus.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_GAMEPAD));
  test::VirtualPad pad, other;
  Start(Page::kLauncherHome);
  pad.Press(SDL_GAMEPAD_BUTTON_START);
  pad.Push(SDL_GAMEPAD_AXIS_LEFTY, -32768);
  ui.RunFrames(3);
  // Start was pressed first but is listed last, as both arrive in one frame. SDL's y axis is
  // negative upwards, so -32768 is up.
  EXPECT_EQ(TakePresses(), "up start ");

  pad.ReleaseButtons();
  pad.Push(SDL_GAMEPAD_AXIS_LEFTY, 0);
  ui.RunFrames(3);
  // The buttons of both count, and of the two sticks the one pushed further.
  pad.Push(SDL_GAMEPAD_AXIS_LEFTY, -20000);
  // The sticks pull opposite ways, 20000 up against 30000 down, so only the stronger one's
  // direction arrives.
  other.Push(SDL_GAMEPAD_AXIS_LEFTY, 30000);
  other.Press(SDL_GAMEPAD_BUTTON_SOUTH);
  ui.RunFrames(3);
  EXPECT_EQ(TakePresses(), "down a ");
}

TEST_F(CoreTest, TheGameOpensThePauseAndStartClosesIt) {
  Start(Page::kMainMenu);
  Tap(kPadStart);
  // On the main menu Start counts as A too; on the launcher's home page, in the test above, it
  // came alone.
  EXPECT_EQ(TakePresses(), "a start ");
  menu->open = false;
  ui.Press(Key::kEscape);
  // With the menu closed, Escape is kept for TakeEscapePress, which hands a press out once.
  EXPECT_TRUE(TakeEscapePress());
  EXPECT_FALSE(TakeEscapePress());
  ShowPauseMenu();
  EXPECT_TRUE(GameMenuOpen());
  Tap(kPadStart);
  EXPECT_EQ(menu->page, Page::kPause);
  EXPECT_TRUE(GameMenuOpen()) << "the press that opened it is stale";
  Tap(kPadStart);
  EXPECT_FALSE(GameMenuOpen());
}

TEST_F(CoreTest,
       TheGamesMainMenuReplacesOnlyGamePagesNotOpenedByThePlayerAndGetsTheSavedOptionsOnce) {
  // Only Snd.Vol can reach the game: Empty has no value, and odd lacks the second part of the
  // name.
  Start(Page::kMainMenu, "game.Snd.Vol = 3\ngame.Snd.Empty =\ngame.odd = 1\n");
  for (auto [before, after] : {std::pair(Page::kLauncherHome, Page::kLauncherHome),
                               {Page::kJoining, Page::kJoining},
                               {Page::kBrowser, Page::kBrowser},
                               {Page::kHelp, Page::kHelp},
                               {Page::kControls, Page::kControls},
                               {Page::kCredits, Page::kCredits},
                               {Page::kStarting, Page::kMainMenu},
                               {Page::kLeaving, Page::kMainMenu}}) {
    menu->page = before;
    ShowGameMenu();
    ui.RunFrames();
    EXPECT_EQ(menu->page, after);
  }
  // ShowGameMenu was called eight times, but the saved options went over once.
  EXPECT_THAT(game->calls, ElementsAre("setSetting|Snd,Vol,3", "applySettings|Snd"));
}

// The game's thread asks for its main menu once the turn in which it reached it is over, and that
// turn may have begun the tutorial, which the game may even have loaded by then.
TEST_F(CoreTest, TheGamesMainMenuIsNotShownOnceTheDriverHasLeftIt) {
  Start(Page::kJoining, "game.Snd.Vol = 3\n");
  for (const DriverStage stage : {kStageJoining, kStageMatch}) {
    game->stage = stage;
    // As the joining page leaves it once the game loads.
    menu->open = false;
    menu->page = Page::kMainMenu;
    ShowGameMenu();
    ui.RunFrames(2);
    EXPECT_FALSE(GameMenuOpen()) << "stage " << stage;
  }
  EXPECT_TRUE(log.Has("VN menu: the game's main menu, asked for, is left already (stage 5)"));
  // The game's menu was up all the same, and gets the saved options.
  EXPECT_THAT(game->calls, ElementsAre("setSetting|Snd,Vol,3", "applySettings|Snd"));

  // The same call now opens the menu, which shows that the stage was what held it back.
  game->stage = kStageMainMenu;
  ShowGameMenu();
  ui.RunFrames(2);
  EXPECT_TRUE(GameMenuOpen());
  EXPECT_EQ(menu->page, Page::kMainMenu);
}

TEST_F(CoreTest, NothingReachesThePageBeneathAPopup) {
  Start(Page::kMainMenu);
  probe().draw = [&](Frame& frame) {
    EXPECT_FALSE(frame.stage.Box(0, 0, 1280, 720).Clicked() || frame.MouseMoved() ||
                 ImGui::IsKeyPressed(ImGuiKey_Backspace) || !frame.io.InputQueueCharacters.empty());
  };
  // Both pop-ups are due. The input below answers the update one, and the other has to be still
  // waiting at the end, so one answer never serves for two.
  menu->popups = {.update = true, .whats_new = true};
  ui.Type("secret");
  ui.Press(Key::kBackspace);
  Tap(kPadRight);
  ClickAt(500, 420);
  EXPECT_EQ(TakePresses(), "");
  EXPECT_TRUE(log.Has("the update pop-up answered: Close"));
  EXPECT_TRUE(menu->popups.whats_new);
}

TEST_F(CoreTest, ScriptsFeedTheOrdinaryInput) {
  // "junk" has no time and is skipped without stopping the steps after it: vnlb still runs, and
  // goes to the game as PressVn 0100.
  const test::ScopedEnv steps("VN_MENU_STEPS", "0.2:down,0.1:key/q,junk,0.4:press/f,0.6:vnlb"),
      pause("VN_PAUSE_TEST", "1"), pause_steps("VN_PAUSE_STEPS", "0.5:leave");
  Start(Page::kMainMenu);
  game->stage = kStageMatch;
  game->level_loaded = true;
  Wait(2);
  EXPECT_EQ(TakePresses(), "down lb x a ");
  EXPECT_EQ(menu->pause.row, 8);
  EXPECT_THAT(game->calls, ElementsAre("PressVn 0100", "RunPauseAction 3"));
}

TEST_F(CoreTest, ScoresAndPlayTimeAddUp) {
  Start(Page::kPause, "stat.kill = 3,400\nstat.flag = 2\nmatch_seconds = 100\n");
  game->stage = kStageMatch;
  game->level_loaded = true;
  game->score_events = {{"kill", {2, 150}}, {"flag", {1, 25}}};
  Wait(61);
  // 3 + 2 kills and 400 + 150 points. The saved flag entry has no points, which count as 0, so it
  // becomes 3,25.
  EXPECT_EQ(Saved("stat.kill"), "5,550");
  EXPECT_EQ(Saved("stat.flag"), "3,25");
  EXPECT_EQ(Saved("match_seconds"), "160");
  // The match's own score is 150 + 25, without the 400 points saved before.
  EXPECT_EQ(menu->match.score, 175);
}

TEST_F(CoreTest, TheJoiningPageLeadsTheWalkAndLeavesWithTheLoadingScreen) {
  Start(Page::kJoining);
  menu->join.walk_target = "A server";
  ui.RunFrames(2);
  EXPECT_THAT(game->calls, ElementsAre("StartAutoJoin A server"));
  game->stage = kStageMatch;
  // Reaching the match is not enough to leave: the page stays for 9 s with its music on and the
  // game muted, until the loading screen ends all three.
  Wait(9);
  EXPECT_TRUE(menu->open && game->music && game->muted);
  game->loading_screen = true;
  ui.RunFrames();
  EXPECT_FALSE(menu->open || game->music || game->muted);
}

TEST_F(CoreTest, TheGpuIsTimedOnceCalmAndItsUpscalersAreNoted) {
  Start(Page::kShaders, "auto_detect_gpu = pending\n");
  menu->page = Page::kMainMenu;
  // The timing starts between 2.9 and 3.1 s after the move to the main menu, so a change to the
  // delay shows on either side.
  Wait(2.9);
  EXPECT_THAT(game->calls, ElementsAre());
  Wait(0.2);
  EXPECT_THAT(game->calls, ElementsAre("GpuBenchmarkStart"));
  // Exactly 4 times the reference time of 5.58 is still fast; the test of slow GPUs below takes
  // 4.01 as middle.
  game->gpu_time = 4 * 5.58;
  game->temporal = {{.dlss = true}};
  ui.RunFrames();
  EXPECT_TRUE(log.Has("4.0 times an RTX 4070 Ti's time: the fast tier stays"));
  EXPECT_EQ(Saved("auto_detect_gpu"), "done");
  EXPECT_EQ(Saved("temporal_support"), ",dlss,taa,");
}

// The renderer's own upscaler runs on every device; another stays chosen only where it runs.
TEST_F(CoreTest, ATemporalUpscalerStaysChosenWhereItRuns) {
  const struct {
    const char* chosen;
    GameLink::TemporalAnswer runs;
    const char* kept;
  } kCases[] = {{"taa", {}, "taa"}, {"xess", {}, "off"}, {"dlss", {.dlss = true}, "dlss"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.chosen);
    Start(Page::kMainMenu, fmt::format("cvar.vn_temporal = {}\n", c.chosen));
    game->temporal = c.runs;
    ui.RunFrames();
    EXPECT_EQ(Saved("cvar.vn_temporal"), c.kept);
  }
}

TEST_F(CoreTest, ASlowGpuGetsItsTierOnlyWhileTheSettingsAreUntouched) {
  const struct {
    double ratio;
    bool touched;
    std::string_view expected;
  } cases[] = {
      {4.01, false, "(4.0 times an RTX 4070 Ti's time), so middle: the Medium preset"},
      {10.01, false, "(10.0 times an RTX 4070 Ti's time), so slow: the Low preset"},
      {10.01, true, "but the settings were changed since: kept"},
  };
  for (const auto& c : cases) {
    // As the setup leaves them.
    Start(Page::kMainMenu, "auto_detect_gpu = pending\n");
    ApplyTier(*menu, /*tier=*/2, /*ratio=*/0, "");
    menu->settings.Store("auto_detect_fps", menu->settings.View("frame_rate"));
    // The tier and its frame rate are on record by now, so one changed cvar is enough to count as
    // touched.
    if (c.touched) menu->SetCvar("native_ao_mode", "0");
    Wait(3.1);
    game->gpu_time = c.ratio * 5.58;
    ui.RunFrames();
    EXPECT_TRUE(log.Has(c.expected)) << c.ratio;
    EXPECT_EQ(Saved("auto_detect_gpu"), "done");
  }
}

TEST_F(CoreTest, AHandedOverRowComesBackOnlyWhileTheGamesPauseIsUp) {
  Start(Page::kMainMenu);
  for (bool signalled : {false, true}) {
    menu->open = false;
    if (signalled) NoteGameMenuSignal();
    // Set anew in each turn. Without the game's signal the hand-over is dropped, not kept waiting,
    // as GameMenuPassing is false afterwards too.
    menu->reopen = {.item = 3, .at = qor::Clock::now()};
    ui.RunFrames();
    EXPECT_EQ(GameMenuOpen(), signalled);
    EXPECT_FALSE(GameMenuPassing());
  }
  EXPECT_EQ(menu->pause.row, 3);
}

TEST_F(CoreTest, TheHandOverIsTakenOnceAndAFailedRestartLeavesNoneBehind) {
  // VN_RESTART_WITH names a program that is not there, which makes the restart below fail.
  const test::ScopedEnv backend("VN_OWN_BACKEND", "127.0.0.9"),
      port("VN_OWN_BACKEND_JOIN", "18300"), host("VN_ONLINE_HOST", std::nullopt),
      program("VN_RESTART_WITH", (user_dir / "none").native());
  Start(Page::kLauncherHome);
  EXPECT_EQ(menu->own_backend.join, "18300");
  EXPECT_FALSE(menu->Restart({{"VN_OWN_BACKEND", "other"}, {"VN_ONLINE_HOST"}}));
  // Start has already taken the hand-over out of the environment, and the failed restart must not
  // leave "other" there. VN_ONLINE_HOST, which the restart was to unset, again holds the host that
  // came from VN_OWN_BACKEND.
  EXPECT_EQ(qor::GetEnv("VN_OWN_BACKEND"), std::nullopt);
  EXPECT_EQ(qor::GetEnv("VN_ONLINE_HOST"), "127.0.0.9");
  EXPECT_EQ(quits, 0);
}

}  // namespace
}  // namespace varnok::menu
