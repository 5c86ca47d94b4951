// The pages beneath the home page: help, controls, credits, projects, report, starting, update.
#include "qor/base/file.h"
#include "tests/support/menu/menu_test.h"
#include "tests/support/scoped_state.h"
#include "varnok/app/info/folders.h"
#include "varnok/menu/core/game_items.h"
#include "varnok/menu/home/home.h"
#include "varnok/menu/home/home_state.h"
#include "varnok/update/update.h"

namespace varnok::menu {
namespace {

using update::State;

// Opens one page under a new menu and counts how often the launcher is asked to start the game.
// StartPage does not reset the count, so a test that calls it repeatedly has to do so itself.
class BeneathHomeTest : public test::MenuTest {
 protected:
  // Create comes first, because the mode and the callback are set on the menu it makes. The
  // counting callback is installed in launcher mode only.
  void StartPage(Page page, bool launcher) {
    Create("player_name = Ada\n");
    menu->launcher.mode = launcher;
    if (launcher) menu->launcher.start_game = [this] { ++games_started; };
    Show(page);
  }
  int& help_row() { return menu->State<HelpState>().row; }

  int games_started = 0;
};

TEST_F(BeneathHomeTest, TheTutorialWaitsForTheGamesMenusAndStartsTheGameOnlyOnce) {
  struct Case {
    bool launcher;
    DriverStage stage;
    int games_started;
    bool pending;
    bool waits_for_game;
    bool started_at_once;
    bool leaves_match;
  };
  // The stage decides what A does. At the title the launcher starts the game and the tutorial
  // stays pending; at sign-in it waits without a second start. At the main menu or after a failure
  // StartTutorial is called at once and nothing stays pending. In a match the game is told to
  // leave first, and while it is already leaving neither call is made.
  const Case kCases[] = {
      {true, kStageTitle, 1, true, true, false, false},
      // The game was started behind the shaders page and still signs in.
      {false, kStageSignIn, 0, true, true, false, false},
      {false, kStageMainMenu, 0, false, false, true, false},
      // After a tutorial that did not start.
      {false, kStageFailed, 0, false, false, true, false},
      // The game's menus take the tutorial only at their main menu.
      {false, kStageMatch, 0, true, false, false, true},
      {false, kStageLeaving, 0, true, false, false, false},
  };
  for (const Case& c : kCases) {
    games_started = 0;
    StartPage(Page::kHelp, c.launcher);
    // The stage has to be in place before A is pressed, since the press picks its path by it.
    game->stage = c.stage;
    Tap(kPadA);
    SCOPED_TRACE(testing::Message() << "stage " << c.stage);
    EXPECT_EQ(menu->page, Page::kJoining);
    EXPECT_EQ(games_started, c.games_started);
    EXPECT_EQ(menu->join.tutorial_pending, c.pending);
    EXPECT_EQ(menu->join.waits_for_game, c.waits_for_game);
    EXPECT_EQ(std::ranges::count(game->calls, "StartTutorial"), c.started_at_once ? 1 : 0);
    EXPECT_EQ(std::ranges::count(game->calls, "LeaveMatch"), c.leaves_match ? 1 : 0);
    EXPECT_TRUE(menu->join.in_tutorial);
    EXPECT_EQ(menu->join.name, "The game's tutorial");
    EXPECT_EQ(menu->join.map, "Wake Island");
  }
}

// As when the game's main menu was shown over a match.
TEST_F(BeneathHomeTest, TheTutorialPickedInAMatchFollowsOnceTheGameHasLeftIt) {
  StartPage(Page::kHelp, /*launcher=*/false);
  game->stage = kStageMatch;
  game->level_loaded = true;
  Tap(kPadA);
  EXPECT_TRUE(log.Has("VN help: the tutorial picked in a match: the game leaves it"));
  // Two frames at each stage leave room for a repeated call to show. LeaveMatch may come only
  // once, even while the stage is still kStageMatch, and StartTutorial only once, at the main
  // menu.
  for (const DriverStage stage : {kStageMatch, kStageLeaving, kStageMainMenu}) {
    game->stage = stage;
    ui.RunFrames(2);
    EXPECT_EQ(menu->page, Page::kJoining) << "stage " << stage;
    EXPECT_TRUE(menu->open);
  }
  EXPECT_THAT(game->calls, testing::ElementsAre("LeaveMatch", "StartTutorial"));
  EXPECT_FALSE(menu->join.tutorial_pending);
  EXPECT_TRUE(log.Has("VN help: the tutorial (the game's startTutorial) after the game's start"));
}

TEST_F(BeneathHomeTest, HelpWrapsAndEachEntryComesBackToItself) {
  StartPage(Page::kHelp, /*launcher=*/false);
  Tap(kPadUp);
  EXPECT_EQ(help_row(), kHelpCredits);
  // Up wrapped from the first row to the last, so one Down wraps back to the first and the second
  // moves on to the controls.
  Tap(kPadDown);
  Tap(kPadDown);
  EXPECT_EQ(help_row(), kHelpControls);
  Tap(kPadA);
  ASSERT_EQ(menu->page, Page::kControls);
  Tap(kPadRightBumper);
  Tap(kPadLeft);
  Tap(kPadLeft);
  EXPECT_EQ(menu->State<ControlsState>().tab, kTabPlanes);
  Tap(kPadB);
  EXPECT_EQ(menu->page, Page::kHelp);
  EXPECT_EQ(help_row(), kHelpControls);

  // The third row spans 253 to 296.
  ClickAt(200, 275);
  ASSERT_EQ(menu->page, Page::kCredits);
  // The click has to move the selection as well as open the page. Otherwise B would come back to
  // the controls, the row chosen before.
  Tap(kPadB);
  EXPECT_EQ(help_row(), kHelpCredits);

  // Page 13 would close the menu while the game signs in; the home page turns into it when due.
  Tap(kPadB);
  // Leaving help sets both selections, the home page's and the main menu's, so Help is the chosen
  // row on whichever of the two shows next.
  EXPECT_EQ(menu->menu_row, kHomeHelp);
  EXPECT_EQ(menu->row, MainRowOf("HELP"));
  ui.RunFrames();
  EXPECT_EQ(menu->page, Page::kMainMenu);
  EXPECT_TRUE(log.Has("VN help: CONTROLS"));
  EXPECT_TRUE(log.Has("VN help: CREDITS"));
}

TEST_F(BeneathHomeTest, ControlsOpenedFromThePauseGoBackThere) {
  StartPage(Page::kPause, /*launcher=*/false);
  OpenControls(*menu, /*from_pause=*/true);
  ui.RunFrames();
  Tap(kPadB);
  EXPECT_EQ(menu->page, Page::kPause);
  // The test never chose this row: going back sets it. The flag is cleared too, so a later visit
  // to the controls is not taken for one from the pause.
  EXPECT_EQ(menu->pause.row, 5);
  EXPECT_FALSE(menu->from_pause.controls);
}

TEST_F(BeneathHomeTest, ProjectsAndReportGoHomeAndTheLogIsShownOncePerPress) {
  StartPage(Page::kProjects, /*launcher=*/false);
  Tap(kPadDown);
  EXPECT_EQ(menu->State<ProjectsState>().row, 7);
  Tap(kPadB);
  // B leads to the home page, which needs a frame to turn into the main menu.
  ui.RunFrames();
  EXPECT_EQ(menu->page, Page::kMainMenu);

  // Without the shell's log flag, as here, the log is the one in the user folder.
  Show(Page::kReport);
  Tap(kPadX);
  // Frames without a new press must not show the log again, and the second press must not be
  // dropped as a repeat, hence exactly two lines in the log.
  ui.RunFrames(3);
  Tap(kPadX);
  EXPECT_EQ(log.Count("VN launcher: showing " + (user_dir / "varnok.log").native()), 2);
  Tap(kPadB);
  ui.RunFrames();
  EXPECT_EQ(menu->page, Page::kMainMenu);
}

TEST_F(BeneathHomeTest, TheStartingPageFollowsTheSignInAndLeadsHome) {
  StartPage(Page::kStarting, /*launcher=*/false);
  // With the game's menu already up the starting page has nothing to wait for. It gives way during
  // Show, before the test runs a frame of its own.
  EXPECT_EQ(menu->page, Page::kMainMenu) << "the game's menu is up";
  game->stage = kStageSignIn;
  menu->launcher.starting_since = ImGui::GetTime();
  Show(Page::kStarting);
  EXPECT_EQ(menu->page, Page::kStarting);
  Tap(kPadB);
  // The game is still signing in, so the home page does not turn into the main menu here.
  EXPECT_EQ(menu->page, Page::kLauncherHome);
}

TEST_F(BeneathHomeTest, TheUpdatePageRestartsOnceAndOffersBackWhenTheRestartFails) {
  // No program exists at this path, which makes the restart fail.
  const test::ScopedEnv restart_with("VN_RESTART_WITH", (user_dir / "missing-program").native());
  update::Get().SetVersion("0.5.0");
  // The update status is shared by the whole program and not part of the menu, so it can be set
  // before StartPage creates one.
  update::Get().SetState(State::Installed, "Updated to version 0.5.0. Restarting...");
  StartPage(Page::kUpdate, /*launcher=*/false);
  // Several frames show that the restart is tried once and not again in each frame.
  ui.RunFrames(3);
  EXPECT_EQ(log.Count("VN launcher: update installed; starting again"), 1);
  EXPECT_EQ(quits, 0);
  Tap(kPadB);
  EXPECT_EQ(menu->page, Page::kLauncherHome);
}

TEST_F(BeneathHomeTest, TheUpdatePageQuitsOnceTheNewProgramRuns) {
  // This program starts and ends at once with success, so the restart succeeds without opening
  // anything.
  const test::ScopedEnv restart_with("VN_RESTART_WITH", "/bin/true");
  update::Get().SetState(State::Installed, "Updated to version 0.5.0. Restarting...");
  StartPage(Page::kUpdate, /*launcher=*/false);
  ui.RunFrames(3);
  EXPECT_EQ(quits, 1);
  Tap(kPadB);
  EXPECT_EQ(menu->page, Page::kUpdate) << "no way back while the restart is under way";
}

// The update page sends the player to their connection only where the check found no answer.
TEST_F(BeneathHomeTest, TheUpdatePageSaysWhatToDoAfterACheckThatFoundNothing) {
  // No page is shown: the wording is worked out from the menu and the shared update status alone.
  Create();
  const struct {
    std::string_view message, body;
  } kCases[] = {
      {"Could not check for updates.",
       "Could not check for updates. Check your connection, then try again."},
      {update::kNotAppImage, "Not an AppImage."},
      {update::kNoCurl, update::kNoCurl},
      {update::kUnreachable,
       "Could not reach the update server. Check your connection, then try again."},
  };
  // The first and last messages get the advice about the connection added. The two between them
  // name a cause that a better connection would not cure.
  for (const auto& c : kCases) {
    update::Get().SetState(State::Checked, c.message);
    const UpdateWording wording = UpdatePageWording(*menu);
    EXPECT_EQ(wording.heading, "UPDATE NOT FOUND");
    EXPECT_EQ(wording.body, c.body);
  }
}

TEST_F(BeneathHomeTest, UpdateNotesFollowTheState) {
  Create();
  update::Status& status = update::Get();
  status.SetVersion("0.5.0");
  struct Case {
    State state;
    std::string_view message;
    uint64_t downloaded, total;
    std::string_view note;
  };
  // 5 << 20 of 10 << 20 bytes gives 50%; with a total of 0 there is nothing to divide by, so the
  // note has no figure. A failure whose message matches no known cause, such as the one about the
  // checksum, gets the plain note without a cause.
  const Case kCases[] = {
      {State::Checking, "", 0, 0, "CHECKING · 0.4.6.2"},
      {State::Checked, "Up to date", 0, 0, "UP TO DATE · 0.4.6.2"},
      {State::Checked, "No answer from the release feed.", 0, 0, "NOT CHECKED · 0.4.6.2"},
      {State::Downloading, "", 5 << 20, 10 << 20, "DOWNLOADING 50%"},
      {State::Downloading, "", 5 << 20, 0, "DOWNLOADING"},
      {State::Installing, "", 0, 0, "READY: VERSION 0.5.0"},
      {State::Failed, "The checksum does not match.", 0, 0, "FAILED · A RETRIES"},
      // The update module's own sentences name their cause.
      {State::Checked, update::kNoCurl, 0, 0, "NOT CHECKED · NO CURL"},
      {State::Checked, update::kUnreachable, 0, 0, "NOT CHECKED · NO CONNECTION"},
      {State::Failed, update::kNoCurl, 0, 0, "FAILED · NO CURL · A RETRIES"},
      {State::Failed, "The download failed. Check your internet connection; it tries again later.",
       0, 0, "FAILED · NO CONNECTION · A RETRIES"},
      {State::Failed,
       "The update server did not give the download, so nothing was changed. It tries again later.",
       0, 0, "FAILED · SERVER ERROR · A RETRIES"},
      {State::Failed, "The download did not pass its check, so nothing was changed.", 0, 0,
       "FAILED · NOT VERIFIED · A RETRIES"},
      {State::Failed, "Could not save the download, so nothing was changed. Is the disk full?", 0,
       0, "FAILED · NOT SAVED · A RETRIES"},
      {State::Failed,
       "Could not replace the AppImage with the new version, so nothing was changed.", 0, 0,
       "FAILED · NOT REPLACED · A RETRIES"},
  };
  for (const Case& c : kCases) {
    // Both are set in every case, zeros included, because the status is shared and would otherwise
    // keep the figures of the download cases.
    status.downloaded = c.downloaded;
    status.total = c.total;
    status.SetState(c.state, c.message);
    EXPECT_EQ(UpdateNote(*menu), c.note);
  }
}

TEST_F(BeneathHomeTest, TheIntroPlaysItsMusicAtThreeSecondsAndASkipEndsIt) {
  std::filesystem::create_directories(ExtractedDir() / "startup");
  // The file exists but does not decode as a picture, and the intro is still expected to play on
  // to its music.
  ASSERT_TRUE(qor::WriteFileAtomic(ExtractedDir() / "startup" / "zarn.png", "not a picture"));
  StartPage(Page::kIntro, /*launcher=*/true);
  Tap(kPadA);
  EXPECT_EQ(menu->page, Page::kIntro) << "too early to skip";
  ui.RunFor(std::chrono::milliseconds(3000));
  EXPECT_TRUE(log.Has("VN intro: the music, the game's own five cards")) << "no intro.wav";
  Tap(kPadB);
  // The taps take some time as well, so the skip comes a little after three seconds. The text
  // stops at the point to leave the fraction open.
  EXPECT_TRUE(log.Has("VN intro: skipped after 3."));
  EXPECT_EQ(menu->launcher.intro_started_at, -1);
}

}  // namespace
}  // namespace varnok::menu
