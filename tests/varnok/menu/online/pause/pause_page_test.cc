/*
 * Drives the pause page with pad, keys and mouse and checks what it asks of the game, which page
 * and row it is left on, and what it logs. The test game records the commands sent to it, and its
 * team and stage are set by hand to play the game's part. A row that needs an answer opens a card,
 * which takes the input until it is answered or shut. Further tests put the graphics panel over
 * the page, where the panel must keep its input to itself, and measure the drawn layout at several
 * window sizes.
 */
#include <fmt/format.h>

#include "tests/varnok/menu/online/pause/pause_test.h"
#include "varnok/menu/api/menu_api.h"
#include "varnok/menu/online/boards.h"
#include "varnok/menu/online/private_match_state.h"
#include "varnok/overlay/graphics_panel/graphics_panel.h"

namespace varnok::menu {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Resume is the first row and Suicide the last, so one step up from the first shows the wrap and
// one step down undoes it.
TEST_F(PauseTest, RowsWrapAndTheRowThatOpensACardDoesNotAnswerIt) {
  StartPause();
  Tap(kPadUp);
  EXPECT_EQ(menu->pause.row, kPauseSuicide);
  Tap(kPadDown);
  EXPECT_EQ(menu->pause.row, kPauseResume);

  // ChooseRow taps A once. That press opens the card and must not count as its answer too, or the
  // soldier would die without being asked; the second tap below is the answer.
  ChooseRow(kPauseSuicide);
  EXPECT_EQ(menu->pause.confirm, kPauseSuicide);
  EXPECT_THAT(game->calls, IsEmpty());
  Tap(kPadUp);
  EXPECT_EQ(menu->pause.row, kPauseSuicide) << "the rows rest while a card is open";
  Tap(kPadA);
  EXPECT_THAT(game->calls, ElementsAre("SuicideNow"));
  EXPECT_FALSE(menu->open);
  EXPECT_EQ(menu->page, Page::kPause);
  EXPECT_TRUE(log.Has("VN pause: Suicide chosen (the game's own command)"));
}

// The strip's cues, clicked, do what their keys do: SELECT runs the row, BACK shuts the card that
// a row opened and leaves the page open, and RESUME closes the page.
TEST_F(PauseTest, ACueOfTheStripDoesWhatItsKeyDoes) {
  // The middles of the two cues and of the strip, in stage units.
  constexpr float kSelect = 110, kBack = 240, kStrip = 679;
  StartPause();
  menu->pause.row = kPauseSuicide;
  ClickAt(kSelect, kStrip);
  EXPECT_EQ(menu->pause.confirm, kPauseSuicide);
  ClickAt(kBack, kStrip);
  EXPECT_EQ(menu->pause.confirm, -1) << "BACK shuts the card";
  EXPECT_TRUE(menu->open);
  EXPECT_EQ(menu->page, Page::kPause);

  ClickAt(kSelect, kStrip);
  EXPECT_THAT(game->calls, IsEmpty()) << "the click that opens the card does not answer it";
  ClickAt(kSelect, kStrip);
  EXPECT_THAT(game->calls, ElementsAre("SuicideNow"));

  // No card is open after this, so the same BACK cue now closes the page itself.
  menu->OpenPause();
  ui.RunFrames();
  ClickAt(kBack, kStrip);
  EXPECT_FALSE(menu->open);
  EXPECT_TRUE(log.Has("VN pause: closed by B or Esc"));
}

// In a window this narrow and tall the panel lies over the page's rows.
TEST_F(PauseTest, TheGraphicsPanelOverThePageKeepsItsKeysAndClicksFromIt) {
  // The scale is the smaller of 640 / 1280 and 1080 / 720, so 0.5.
  ui.Resize(640, 1080);
  StartPause();
  CreateGraphicsPanel(&ui.drawer());
  ui.Press(Key::kF8);
  for (const Key key : {Key::kDown, Key::kDown, Key::kRight, Key::kReturn}) ui.Press(key);
  // The rows start at 238 and are 40 high, with the middle 20 below the top: row 3, for example,
  // is clicked at 238 + 120 + 20 = 378.
  const auto row_middle = [](int row) { return 238 + 40 * row + 20.0f; };
  ClickAt(224, row_middle(kPauseSettings));
  // Escape closes the panel, and is no back for the page.
  ui.Press(Key::kEscape);
  EXPECT_FALSE(GraphicsPanelOpen());
  EXPECT_TRUE(menu->open);
  EXPECT_EQ(menu->page, Page::kPause);
  EXPECT_EQ(menu->pause.row, kPauseResume);
  EXPECT_THAT(game->calls, IsEmpty());
  // Right and the click change the panel's rows, and so does Return, as the pad's A does.
  EXPECT_EQ(log.Count("(trial)"), 3) << "the panel has them";

  // The same kind of key and the very same click work once the panel is shut. This proves that the
  // panel held them back before, and that the click was not simply beside the row.
  ui.Press(Key::kDown);
  EXPECT_EQ(menu->pause.row, kPauseResume + 1);
  ClickAt(224, row_middle(kPauseSettings));
  EXPECT_EQ(menu->page, Page::kSettings);
}

// Over every page that it opens on, and over a match with the menu closed, the panel's keys, the
// rest of the keyboard, the Escape that closes it and the clicks over it reach nothing beneath it.
TEST_F(PauseTest, TheGraphicsPanelKeepsItsInputFromEveryPageBeneathIt) {
  struct Case {
    std::string_view name;
    std::optional<Page> page;
  };
  const Case kCases[] = {{"the game's main menu", Page::kMainMenu},
                         {"the settings", Page::kSettings},
                         {"the pause page", Page::kPause},
                         {"a match, the menu closed", std::nullopt}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ui.Resize(640, 1080);
    // A case with a page shows it directly. The case without one opens the pause and closes it
    // again, which leaves a running match with the menu shut.
    if (c.page) {
      Create("player_name = Ada\n");
      game->stage = c.page == Page::kMainMenu ? kStageMainMenu : kStageMatch;
      menu->launcher.mode = false;
      Show(*c.page);
    } else {
      StartPause("player_name = Ada\n");
      menu->ClosePause("Esc");
      ui.RunFrames();
    }
    CreateGraphicsPanel(&ui.drawer());
    ui.Press(Key::kF8);
    ASSERT_TRUE(GraphicsPanelOpen());
    // Noted before the keys are pressed, as Down and Return would move or run these rows if they
    // got through.
    const int row = menu->menu_row, pause_row = menu->pause.row;
    for (const Key key : {Key::kDown, Key::kDown, Key::kRight, Key::kReturn}) ui.Press(key);
    // The middle of the 1280 x 720 stage.
    ClickAt(640, 360);
    // Escape closes the panel alone.
    ui.Press(Key::kEscape);
    ASSERT_FALSE(GraphicsPanelOpen());
    EXPECT_EQ(menu->open, c.page.has_value());
    // With the menu closed there is no page to expect, so the page is compared with itself.
    EXPECT_EQ(c.page.value_or(menu->page), menu->page);
    EXPECT_EQ(menu->menu_row, row);
    EXPECT_EQ(menu->pause.row, pause_row);
    EXPECT_FALSE(TakeEscapePress()) << "the pause would open beneath the panel";
    EXPECT_THAT(game->calls, IsEmpty());
  }
}

TEST_F(PauseTest, TheSquadCardSendsTheGamesOwnCommands) {
  struct Case {
    uint16_t buttons;
    std::vector<std::string> calls;
    bool stays_open;
  };
  // B shuts the card, sends nothing and leaves the menu open. X and A each send their command and
  // close the menu. With B and X pressed together, X wins.
  const Case cases[] = {
      {kPadB, {}, true},
      {kPadX, {"leaveSquad|"}, false},
      {kPadA, {"triggerLookingForSquad|"}, false},
      {kPadB | kPadX, {"leaveSquad|"}, false},
  };
  for (const Case& c : cases) {
    StartPause();
    ChooseRow(kPauseMySquad);
    ASSERT_EQ(menu->pause.confirm, kPauseMySquad);
    Tap(c.buttons);
    // The record is compared whole and not cleared between the cases, since StartPause begins each
    // of them with a new game.
    EXPECT_EQ(game->calls, c.calls) << c.buttons;
    EXPECT_EQ(menu->open, c.stays_open) << c.buttons;
    EXPECT_EQ(menu->pause.confirm, -1);
    EXPECT_EQ(menu->page, Page::kPause);
  }
  EXPECT_TRUE(log.Has("VN pause: leave the squad (the game's own command)"));
}

TEST_F(PauseTest, BClosesAndTheNextPauseStartsOnResume) {
  StartPause();
  // Left on another row, so that the next pause has to put the cursor back on Resume itself.
  menu->pause.row = kPauseControls;
  Tap(kPadB);
  EXPECT_FALSE(menu->open);
  EXPECT_TRUE(log.Has("VN pause: closed by B or Esc"));
  // This asks for the pause from outside the menu, and the frame after it opens the page.
  ShowPauseMenu();
  ui.RunFrames();
  EXPECT_TRUE(menu->open);
  EXPECT_EQ(menu->page, Page::kPause);
  EXPECT_EQ(menu->pause.row, kPauseResume);
  EXPECT_EQ(log.Count("VN launcher: page pause"), 2) << "the page is said again as it shows again";
}

// The page asks for the other team, waits about two seconds and then looks at the team again. The
// suicide follows only if the player is by then on the team asked for, so a refused change costs
// no life.
TEST_F(PauseTest, AChangeOfTeamKillsTheSoldierOnlyWhenTheGameMadeIt) {
  StartPause();
  game->team = 2;
  ChooseRow(kPauseChangeTeam);
  Tap(kPadA);
  EXPECT_THAT(game->calls, ElementsAre("selectTeam|1"));
  EXPECT_FALSE(menu->open);
  // The test plays the game's part and grants the change from team 2 to 1.
  game->team = 1;
  Wait(2.2);
  EXPECT_THAT(game->calls, ElementsAre("selectTeam|1", "SuicideNow"));
  // Three seconds more show that the suicide is sent once and not repeated.
  Wait(3);
  EXPECT_EQ(game->calls.size(), 2u);

  // The same game goes on here, so its earlier calls must be cleared by hand.
  game->calls.clear();
  menu->OpenPause();
  ui.RunFrames();
  ChooseRow(kPauseChangeTeam);
  Tap(kPadA);
  // The player stays on team 1 although team 2 was asked for, as if the game had refused.
  game->team = 1;
  Wait(2.2);
  EXPECT_THAT(game->calls, ElementsAre("selectTeam|2"));
  EXPECT_TRUE(log.Has("VN pause: no change of team to team 2 (now 1): no suicide"));
}

TEST_F(PauseTest, AnUnknownTeamSendsNothingAndTheNoticeShowsOnThePause) {
  // No team is set, so the page cannot tell which one is the other.
  StartPause();
  ChooseRow(kPauseChangeTeam);
  Tap(kPadA);
  EXPECT_THAT(game->calls, IsEmpty());
  EXPECT_EQ(menu->notice.text, "Your team is not known yet. Try again once you have spawned.");
  EXPECT_TRUE(log.Has("VN pause: Change Team, but the player's team is not known yet"));
}

TEST_F(PauseTest, ExitGameHandsOverToTheLeavingPage) {
  StartPause();
  ChooseRow(kPauseExitGame);
  Tap(kPadB);
  EXPECT_EQ(menu->pause.confirm, -1);
  EXPECT_TRUE(menu->open) << "B belongs to the card while it is open";
  ChooseRow(kPauseExitGame);
  Tap(kPadA);
  EXPECT_EQ(menu->page, Page::kLeaving);
  EXPECT_TRUE(menu->open);
  // The match is left through the game, while the menu stays open on the leaving page.
  EXPECT_THAT(game->calls, ElementsAre("LeaveMatch"));
  EXPECT_GT(menu->leaving.since, 0);
}

TEST_F(PauseTest, TabOpensTheSoldierNameButNotBeneathACard) {
  StartPause();
  ChooseRow(kPauseSuicide);
  ui.Press(Key::kTab);
  EXPECT_EQ(menu->page, Page::kPause);
  // B shuts the card but not the page, so Tab then reaches the page.
  Tap(kPadB);
  ui.Press(Key::kTab);
  EXPECT_EQ(menu->page, Page::kSoldierName);
}

TEST_F(PauseTest, PagesOpenedFromThePauseComeBackToItsRow) {
  struct Case {
    int row;
    Page page;
  };
  for (const Case c :
       {Case{kPauseScoreboard, Page::kScoreboard}, Case{kPauseLeaderboards, Page::kLeaderboards},
        Case{kPauseAchievements, Page::kAchievements}}) {
    StartPause();
    ChooseRow(c.row);
    EXPECT_EQ(menu->page, c.page) << c.row;
    // Moved away on purpose: the row checked after B must have been restored by the way back, not
    // merely left as it was.
    menu->pause.row = 0;
    Tap(kPadB);
    EXPECT_EQ(menu->page, Page::kPause) << c.row;
    EXPECT_EQ(menu->pause.row, c.row);
  }
  StartPause();
  ChooseRow(kPauseSettings);
  EXPECT_EQ(menu->page, Page::kSettings);
  // Settings can be opened from several places, and these flags tell it which one to go back to.
  EXPECT_TRUE(menu->from_pause.settings);
  EXPECT_FALSE(menu->settings_view.from_launcher);
}

// The rows end clear of the prompt strip below them, and the play-test stamp lies in the column's
// upper half, away from the corners where the match's HUD shows through, at each size.
TEST_F(PauseTest, TheRowsClearThePromptsAndTheStampClearsTheHud) {
  // The layout is measured by finding what was drawn in exactly these colours. ImGui packs them as
  // alpha, blue, green, red, so 0x30d3eaf1 has alpha 0x30 and red 0xf1.
  constexpr ImU32 kStampEdge = IM_COL32(196, 52, 40, 217);
  constexpr ImU32 kRowLine = 0x30d3eaf1;
  for (const auto& [width, height] :
       {std::pair(1280u, 720u), std::pair(1920u, 1080u), std::pair(2560u, 1080u)}) {
    SCOPED_TRACE(width);
    ui.Resize(width, height);
    StartPause("player_name = Ada\n");
    ui.RunFrames(2);
    ui.Screenshot(fmt::format("pause-layout-{}x{}", width, height));
    // At 2560 x 1080 the scale is the smaller of 2 and 1.5, so 1.5, and top is (1080 - 720 * 1.5)
    // / 2 = 0. The lowest row line may then reach 650 * 1.5 = 975 pixels.
    const float s = std::min(width / 1280.0f, height / 720.0f);
    const float top = (height - 720 * s) / 2;
    const auto rows = test::DrawnWithin({{0, 0}, {427 * s, float(height)}}, kRowLine);
    ASSERT_TRUE(rows);
    EXPECT_LE(rows->max.y, top + (662 - 12) * s) << "12 above the prompt strip";

    // Searched for in the whole window, so that a stamp outside the column is found and fails the
    // checks.
    const auto stamp = test::DrawnWithin({{0, 0}, {float(width), float(height)}}, kStampEdge);
    ASSERT_TRUE(stamp);
    EXPECT_LE(stamp->max.x, 427 * s) << "within the column";
    EXPECT_GE(stamp->min.y, top + 118 * s) << "below the caption line";
    // The HUD's boxes lie in the lower corners: the ammunition on the right, the map on the left.
    EXPECT_LE(stamp->max.y, height / 2.0f) << "in the upper half";
  }
}

}  // namespace
}  // namespace varnok::menu
