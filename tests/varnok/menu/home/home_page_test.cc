#include <fmt/format.h>

#include "qor/base/file.h"
#include "tests/support/menu/menu_test.h"
#include "varnok/app/info/version.h"
#include "varnok/menu/core/stage.h"
#include "varnok/menu/home/home.h"
#include "varnok/menu/home/home_state.h"
#include "varnok/menu/home/whats_new.h"
#include "varnok/menu/maker_config.h"
#include "varnok/menu/setup/setup.h"
#include "varnok/menu/widgets/widgets.h"
#include "varnok/update/download.h"
#include "varnok/update/update.h"

namespace varnok::menu {
namespace {

using Key = qor::ui::VirtualKey;

class HomePageTest : public test::MenuTest {
 protected:
  void StartHome(std::string_view settings_text = "player_name = Ada\n") {
    Create(settings_text);
    menu->launcher.mode = true;
    menu->launcher.start_game = [this] { ++games_started; };
    Show(Page::kLauncherHome);
  }
  bool QuitAsked() { return menu->State<QuitQuestion>().open; }

  int games_started = 0;
};

// This build names no invitation: the card says so, and has no key that would open nothing.
TEST_F(HomePageTest, WithoutAnInvitationTheCommunityCardHasNoKey) {
  const test::ScopedEnv no_open("VN_DEV_NO_OPEN", "1");
  StartHome();
  EXPECT_TRUE(test::PlainAround(ui.Screenshot("home-community"), 978, 477)) << "the key's place";
  Tap(kPadX);
  ui.Press(Key::kF);
  ClickAt(900, 600);
  EXPECT_FALSE(log.Has("VN launcher: opening"));
  EXPECT_EQ(CommunityText("Lead: ", ""), "No community invitation is set in this build.");
  EXPECT_EQ(CommunityText("Lead: ", "https://example.org/invite"), "Lead: example.org/invite");
}

// The report page offers no invitation that this build lacks; its log is still shown.
TEST_F(HomePageTest, WithoutAnInvitationTheReportPageOffersNoneToOpen) {
  const test::ScopedEnv no_open("VN_DEV_NO_OPEN", "1");
  StartHome();
  Show(Page::kReport);
  ui.Screenshot("report-without-invitation");
  Tap(kPadA);
  ui.Press(Key::kReturn);
  EXPECT_FALSE(log.Has("VN launcher: opening"));
  ClickAt(250, 660);
  EXPECT_TRUE(log.Has("VN launcher: showing")) << "the strip starts with the log's cue";
  EXPECT_EQ(menu->page, Page::kReport);
}

TEST_F(HomePageTest, RowsWrapAndEachDeviceChoosesTheSelectedRow) {
  StartHome();
  Tap(kPadUp);
  EXPECT_EQ(menu->menu_row, kHomeQuit);
  ui.Press(Key::kDown);
  EXPECT_EQ(menu->menu_row, kHomeQuickPlay);
  // A pad press this soon after the key would count as its echo.
  ui.RunFor(std::chrono::milliseconds(300));
  for (int i = 0; i < kHomeUnlockables; ++i) Tap(kPadDown);
  Tap(kPadA);
  EXPECT_TRUE(log.Has("VN menu: UNLOCKABLES"));
  EXPECT_EQ(menu->page, Page::kLauncherHome) << "the row is not usable yet";

  // Rows 0 to 8 are 41 units high from y 93: HELP spans 421 to 462.
  ClickAt(200, 440);
  EXPECT_EQ(menu->page, Page::kHelp);
  EXPECT_EQ(menu->menu_row, kHomeHelp);
  EXPECT_EQ(games_started, 0);
}

TEST_F(HomePageTest, ARestingPointerLeavesTheSelectionToTheKeys) {
  StartHome();
  ui.MoveMouse(10, 10);
  ui.MoveMouse(150, 285);
  EXPECT_EQ(menu->menu_row, kHomeStats);
  // Along a diagonal the two movements add up to nothing, and it still is a movement.
  ui.MoveMouse(200, 235);
  EXPECT_EQ(menu->menu_row, kHomeUnlockables);
  Tap(kPadDown);
  ui.RunFrames(3);
  EXPECT_EQ(menu->menu_row, kHomeStats);
}

TEST_F(HomePageTest, TheQuitQuestionHoldsTheRowsAndQuitsOnlyWhenAnswered) {
  StartHome();
  Tap(kPadB);
  ASSERT_TRUE(QuitAsked());
  EXPECT_TRUE(log.Has("VN menu: quit asked by B or Esc")) << "why the rows take no clicks";
  Tap(kPadDown);
  EXPECT_EQ(menu->menu_row, kHomeQuickPlay) << "the arrows choose an answer";
  Tap(kPadB);
  EXPECT_FALSE(QuitAsked());
  EXPECT_EQ(quits, 0);
  EXPECT_TRUE(log.Has("VN menu: quit cancelled"));

  Tap(kPadUp);
  Tap(kPadA);
  ASSERT_TRUE(QuitAsked());
  Tap(kPadRight);
  Tap(kPadA);
  EXPECT_EQ(quits, 1);
  EXPECT_TRUE(log.Has("VN menu: quit chosen"));
}

TEST_F(HomePageTest, TheHomePageIsTheMainMenuOnceTheGameIsUp) {
  StartHome();
  menu->launcher.mode = false;
  game->stage = kStageSignIn;
  Show(Page::kLauncherHome);
  EXPECT_EQ(menu->page, Page::kLauncherHome);
  game->stage = kStageMainMenu;
  ui.RunFrames();
  EXPECT_EQ(menu->page, Page::kMainMenu);
  EXPECT_TRUE(log.Has("VN launcher: page main menu"));
}

TEST_F(HomePageTest, TheAddToSteamQuestionHoldsTheRowsAndTheUpdatePage) {
  const test::ScopedEnv home("HOME", user_dir.path().native());
  StartHome();
  Tap(kPadY);
  ASSERT_TRUE(SteamDialogBusy(*menu));
  update::Get().SetState(update::State::Ready);
  Tap(kPadDown);
  ClickAt(200, 440);
  EXPECT_EQ(menu->menu_row, kHomeQuickPlay) << "its arrows choose an answer";
  EXPECT_EQ(menu->page, Page::kLauncherHome);
  Tap(kPadB);
  ASSERT_FALSE(SteamDialogBusy(*menu));
  ui.RunFrames();
  EXPECT_EQ(menu->page, Page::kUpdate);
}

TEST_F(HomePageTest, QuickPlayWithoutAListWaitsForOne) {
  StartHome();
  Tap(kPadA);
  EXPECT_EQ(menu->notice.text, "Looking for a server...");
  EXPECT_GT(menu->quick_join.until, 0);
  EXPECT_TRUE(log.Has("VN menu: Quick Play"));
}

TEST_F(HomePageTest, AReadyUpdateOpensTheUpdatePageOnceTheQuestionIsAnswered) {
  StartHome();
  Tap(kPadB);
  update::Get().SetState(update::State::Ready);
  ui.RunFrames(2);
  EXPECT_EQ(menu->page, Page::kLauncherHome);
  Tap(kPadB);
  ui.RunFrames();
  EXPECT_EQ(menu->page, Page::kUpdate);
}

TEST_F(HomePageTest, WhatsNewOpensOnceAfterAVersionChangeAndScrollsWithinItsList) {
  // One entry of the program's own changelog shows; the log calls the version seen before "?".
  // It waits for prepared shaders, whose page would come first.
  user_dir.Write("cache/prismark/4E2B7D30.pipelines", "PMPS");
  StartHome(
      fmt::format("launcher_setup = done\nlast_version = \nplayer_name = Ada\n"
                  "shaders_prepared_for = {}\n",
                  VnVersion()));
  ASSERT_TRUE(menu->popups.whats_new);
  EXPECT_EQ(Saved("last_version"), VnVersion());
  EXPECT_TRUE(log.Has("VN launcher: What's new opened (v0.4.6.2 after v?: 1 version)"));
  WhatsNewView& view = menu->State<WhatsNewView>();
  ASSERT_EQ(view.entries.size(), 1u);

  Tap(kPadDown);
  ui.RunFrames();
  EXPECT_EQ(view.scroll, 0) << "a short list stays at its top";

  static const std::vector<ChangelogEntry> kLong = [] {
    std::string words, text;
    for (int i = 0; i < 80; ++i) words += "word ";
    for (int i = 9; i > 0; --i) {
      text += fmt::format("## 0.{}.0 (1 May 2026): Release {}\n**New**\n- **A change.** {}\n", i, i,
                          words);
    }
    return ParseChangelog(text);
  }();
  view.entries.clear();
  for (const ChangelogEntry& entry : kLong) view.entries.push_back(&entry);
  for (int i = 0; i < 30; ++i) Tap(kPadRightBumper);
  ui.RunFrames();
  const float bottom = view.scroll;
  EXPECT_GT(bottom, 448);
  Tap(kPadDown);
  ui.RunFrames();
  EXPECT_EQ(view.scroll, bottom) << "clamped to the end of the list";
  ui.Screenshot("whatsnew-scrolled-to-the-end");
  Tap(kPadX);
  EXPECT_TRUE(view.all);
  EXPECT_EQ(view.scroll, 0);
  Tap(kPadA);
  EXPECT_FALSE(menu->popups.whats_new);
  EXPECT_TRUE(log.Has("VN launcher: What's new closed"));

  Create("launcher_setup = done\nplayer_name = Ada\n" +
         fmt::format("last_version = {}\n", VnVersion()));
  Show(Page::kLauncherHome);
  EXPECT_FALSE(menu->popups.whats_new);
}

TEST_F(HomePageTest, AnIdleHomePageWritesNothing) {
  StartHome();
  ui.RunFrames(5);
  const auto written = std::filesystem::last_write_time(user_dir / kSettingsFileName);
  const std::string text = *qor::ReadTextFile(user_dir / kSettingsFileName);
  ui.RunFor(std::chrono::seconds(30));
  EXPECT_EQ(std::filesystem::last_write_time(user_dir / kSettingsFileName), written);
  EXPECT_EQ(*qor::ReadTextFile(user_dir / kSettingsFileName), text);
}

TEST_F(HomePageTest, WordsWrapAtTheirEndsAndMeasureAsTheyDraw) {
  Create();
  float drawn = 0, measured = 0, empty = 0, long_word = 0, one_line = 0;
  ImVec2 first_word;
  ui.RunFrames();
  const test::FunctionDialog dialog(&ui.drawer(), [&] {
    ImDrawList* draw = ImGui::GetForegroundDrawList();
    const int before = draw->VtxBuffer.Size;
    drawn = WordsWrapped(draw, "Bold lead.", "and then a rest that runs on for a good while",
                         {10, 10}, 120, 12, kit::kInk, kit::kInkBody);
    first_word = draw->VtxBuffer[before].pos;
    measured = WordsWrapped(nullptr, "Bold lead.", "and then a rest that runs on for a good while",
                            {10, 10}, 120, 12, kit::kInk, kit::kInkBody);
    empty = WordsWrapped(nullptr, "", "", {}, 120, 12, 0, 0);
    one_line = WordsWrapped(nullptr, "", "short", {}, 120, 12, 0, 0);
    long_word = WordsWrapped(nullptr, "", "a " + std::string(60, 'w') + " b", {}, 120, 12, 0, 0);
  });
  ui.RunFrames();
  EXPECT_EQ(drawn, measured);
  EXPECT_GE(drawn, 2 * 1.45f * 12) << "it wraps";
  EXPECT_FLOAT_EQ(empty, 1.45f * 12);
  EXPECT_FLOAT_EQ(one_line, empty);
  EXPECT_FLOAT_EQ(long_word, 3 * 1.45f * 12) << "the long word stands on a line of its own";
  EXPECT_NEAR(first_word.x, 10, 2);
}

using test::Shown;
using test::Within;

// The longest rank's line, the key's chip of the selected row and the play-test notice, each drawn
// within its own box at both sizes, with the game's pictures of the notice and the rank at their
// sizes.
TEST_F(HomePageTest, EachTextStaysWithinItsBoxAtBothSizes) {
  for (const auto& [width, height] : {std::pair(1280u, 720u), std::pair(1920u, 1080u)}) {
    SCOPED_TRACE(width);
    ui.Resize(width, height);
    Create("player_name = Ada\nrank = 10\nmatch_seconds = 24000\n");
    std::filesystem::create_directories(kit::MenuArtDir());
    for (const auto& [name, art_width, art_height] :
         {std::tuple("corsair", 92u, 83u), std::tuple("rank_10", 52u, 60u)}) {
      test::Picture picture{art_width, art_height};
      picture.pixels.assign(art_width * art_height, 0x3080c0);
      ASSERT_TRUE(picture.SavePng(kit::MenuArtDir() / (std::string(name) + ".png")));
    }
    menu->launcher.mode = true;
    Show(Page::kLauncherHome);
    // The keyboard's prompts, whose Enter key is wider than a button.
    ui.Press(Key::kDown);
    ui.Press(Key::kUp);
    ui.Screenshot(fmt::format("home-{}x{}", width, height));
    const Stage stage(ImGui::GetIO().DisplaySize);
    // Right of the rows' outline and its soft edge, in the gap before the cards.
    const auto beside_rows = test::DrawnWithin(stage.Box(402, 93, 426, 134));
    EXPECT_FALSE(beside_rows) << Shown(beside_rows);

    // Clear of the strip's edges.
    const kit::Rect strip = stage.Box(427, 396 + 4, 1232, 437 - 4);
    const auto notice = test::DrawnWithin(stage.Box(427, 380, 1232, 452), kit::kInk);
    EXPECT_TRUE(notice && Within(*notice, strip)) << Shown(notice);

    // The picture's own place: 55 wide for 64 high, centred on (731, 501).
    const kit::Rect badge = stage.Box(731 - 27.7f, 469, 731 + 27.7f, 533);
    // Up to the next card.
    const auto lines = test::DrawnWithin(stage.Box(540, 505, 794, 643), kit::kInkSoft);
    ASSERT_TRUE(lines);
    EXPECT_TRUE(Within(*lines, stage.Box(558, 505, 779, 643))) << Shown(lines);
    // Beside the badge they end short of it.
    const auto beside = test::DrawnWithin(
        {{lines->min.x, badge.min.y}, {stage.At(779, 0).x, badge.max.y}}, kit::kInkSoft);
    EXPECT_TRUE(beside && beside->max.x < badge.min.x) << Shown(beside) << " " << Shown(badge);
  }
}

// The rows' tops on the stage: nine of 41, a gap, three of 32, a gap and the last.
constexpr std::array<float, kHomeRowCount> kRowTops{93,  134, 175, 216, 257, 298, 339,
                                                    380, 421, 474, 506, 538, 582};

// Every row in turn, the Help row too, keeps the key's chip within the menu, and the Update row's
// longest note stays clear of the row's title, selected or not, at both sizes.
TEST_F(HomePageTest, EachRowsChipAndNoteStayWithinTheRow) {
  for (const auto& [width, height] : {std::pair(1280u, 720u), std::pair(1920u, 1080u)}) {
    SCOPED_TRACE(width);
    ui.Resize(width, height);
    // A home page that starts after a failed update checks again at once, in the background, and
    // its answer would replace the failure set below.
    update::Get().SetState(update::State::Idle);
    StartHome();
    // An update that failed and is tried no more for now.
    UpdateChecks& checks = menu->State<UpdateChecks>();
    checks.retries = 100;
    checks.checked_at = checks.retry_at = ImGui::GetTime();
    update::Get().SetState(update::State::Failed, update::kNotAnAppImage);
    // The keyboard's prompts, whose Enter key is wider than a button.
    ui.Press(Key::kDown);
    ui.Press(Key::kUp);
    const Stage stage(ImGui::GetIO().DisplaySize);
    for (int row = 0; row < kHomeRowCount; ++row) {
      SCOPED_TRACE(row);
      ASSERT_EQ(update::Get().state, update::State::Failed);
      ASSERT_EQ(menu->menu_row, row);
      if (row == kHomeHelp || row == kHomeUpdate) {
        ui.Screenshot(fmt::format("home-row-{}-{}x{}", row, width, height));
      }
      // Right of the rows' outline and its soft edge, beside the row, neither the key's picture nor
      // its drawn cap.
      const kit::Rect beside = stage.Box(402, kRowTops[row], 426, kRowTops[row] + 32);
      for (const ImU32 colour : {kit::kWhite, IM_COL32(233, 229, 218, 255)}) {
        const auto chip = test::DrawnWithin(beside, colour);
        EXPECT_FALSE(chip) << Shown(chip);
      }
      ui.Press(Key::kDown);
    }
    // The Update row, selected and not: its title ends before its note begins.
    for (const bool selected : {true, false}) {
      SCOPED_TRACE(selected);
      menu->menu_row = selected ? kHomeUpdate : kHomeQuickPlay;
      ui.RunFrames(2);
      const kit::Rect box = stage.Box(48, kRowTops[kHomeUpdate], 400, kRowTops[kHomeUpdate] + 32);
      const auto title = test::DrawnWithin(box, selected ? kit::kInk : kit::kLinen);
      const auto note = test::DrawnWithin(box, selected ? 0xff226b3d : kit::kGreenBright);
      ASSERT_TRUE(title && note);
      EXPECT_LT(title->max.x, note->min.x) << Shown(title) << " " << Shown(note);
    }
  }
  update::Get().SetState(update::State::Idle);
}

// In the frame in which the pointer comes onto a row, that row alone shows as chosen.
TEST_F(HomePageTest, ThePointersRowAloneShowsChosenInTheFrameItArrives) {
  StartHome();
  ASSERT_EQ(menu->menu_row, kHomeQuickPlay);
  const Stage stage(ImGui::GetIO().DisplaySize);
  // From a place of its own first: a pointer's first place is no move.
  const ImVec2 away = stage.At(700, 200), help = stage.At(200, kRowTops[kHomeHelp] + 20);
  ui.MoveMouse(away.x, away.y);
  ui.MoveMouse(help.x, help.y);
  EXPECT_EQ(menu->menu_row, kHomeHelp);
  // The chosen row's red bar at its left edge.
  const auto bars = test::DrawnWithin(stage.Box(48, 93, 54, 620), kit::kStampRed);
  ASSERT_TRUE(bars);
  EXPECT_GE(bars->min.y, stage.At(0, kRowTops[kHomeHelp]).y - 0.5f) << Shown(bars);
}

}  // namespace
}  // namespace varnok::menu
