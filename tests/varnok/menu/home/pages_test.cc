#include <fmt/format.h>

#include <filesystem>

#include "tests/support/menu/menu_test.h"
#include "tests/support/online/registry.h"
#include "tests/support/scoped_state.h"
#include "tests/support/ui/picture.h"
#include "tests/support/wait.h"
#include "varnok/app/info/version.h"
#include "varnok/kit/kit.h"
#include "varnok/menu/home/home.h"
#include "varnok/menu/home/home_state.h"
#include "varnok/menu/online/boards.h"
#include "varnok/menu/online/join_gates.h"
#include "varnok/menu/online/list_heading.h"
#include "varnok/menu/online/pause.h"

namespace varnok::menu {
namespace {

class HomePagesTest : public test::MenuTest {
 protected:
  uint32_t PixelAt(const test::Picture& picture, float x, float y) {
    const ImVec2 at = Stage(ImGui::GetIO().DisplaySize).At(x, y);
    return picture.At(static_cast<uint32_t>(at.x), static_cast<uint32_t>(at.y));
  }
};

// The colours are ImGui's 0xAABBGGRR and the pictures 0xRRGGBB, so a red that comes out blue would
// show here.
void ExpectNear(uint32_t rgb, uint32_t expected, std::string_view what) {
  for (int shift : {16, 8, 0}) {
    const int got = (rgb >> shift) & 0xff, want = (expected >> shift) & 0xff;
    EXPECT_NEAR(got, want, 3) << what << fmt::format(": {:06X} for {:06X}", rgb, expected);
  }
}

// Every page of this folder draws at the usual window sizes with an empty art cache, its colours
// where the stage puts them, and a click finds its row.
TEST_F(HomePagesTest, EveryPageDrawsAndTakesClicksAtEverySize) {
  Create("player_name = Ada\nmatch_seconds = 185940\n");
  constexpr std::pair<Page, std::string_view> kPages[] = {
      {Page::kLauncherHome, "home"}, {Page::kHelp, "help"},         {Page::kControls, "controls"},
      {Page::kCredits, "credits"},   {Page::kProjects, "projects"}, {Page::kReport, "report"},
      {Page::kStarting, "starting"}, {Page::kUpdate, "update"},
  };
  for (auto [width, height] : {std::pair(1280u, 720u), {1024u, 768u}, {3440u, 1440u}}) {
    SCOPED_TRACE(fmt::format("{}x{}", width, height));
    ui.Resize(width, height);
    menu->launcher.mode = true;
    game->stage = kStageSignIn;
    menu->launcher.starting_since = ImGui::GetTime();
    for (auto [page, name] : kPages) {
      Show(page);
      ui.Screenshot(fmt::format("{}-{}x{}", name, width, height));
    }

    menu->menu_row = kHomeQuickPlay;
    Show(Page::kLauncherHome);
    const test::Picture home = ui.Screenshot();
    // The selected row's bar, 0xF2303ECE over the plain paper 0xFFD1E5EC.
    ExpectNear(PixelAt(home, 50, 110), 0xcf4638, "the selected row's bar");
    ExpectNear(PixelAt(home, 1060, 320), 0x5d8a32, "the green button");
    ExpectNear(PixelAt(home, 813, 490), 0x5865f2, "the community tile");
    ExpectNear(PixelAt(home, 600, 630), 0xece5d1, "the service record's paper");

    ClickAt(200, 440);
    EXPECT_EQ(menu->page, Page::kHelp);
    ClickAt(200, 232);
    EXPECT_EQ(menu->page, Page::kControls) << "the help page's second row";

    menu->popups.whats_new = true;
    menu->State<WhatsNewView>().all = true;
    Show(Page::kLauncherHome);
    ui.Screenshot(fmt::format("whatsnew-{}x{}", width, height));
    menu->popups.whats_new = false;
  }
}

using Key = qor::ui::VirtualKey;
using test::Shown;
using test::Within;
using testing::Contains;
using testing::HasSubstr;

// The stamp's edge, of which no other part of a page is drawn.
constexpr ImU32 kStampEdge = IM_COL32(196, 52, 40, 217);
// A strip of tape.
constexpr ImU32 kTape = IM_COL32(222, 210, 172, 184);

struct Placed {
  Page page;
  std::string_view name;
  // Where the stamp must stay out of: the name card with its status line, a page's top card.
  std::optional<kit::Rect> clear_of_stamp;
};

// The keyboard's keys, whose Enter chip is wider than a button's picture, keep to their rows and
// cards, and each page carries one stamp clear of what it shows, at both sizes.
TEST_F(HomePagesTest, ChipsAndTheStampKeepToTheirPlacesAtBothSizes) {
  const kit::Rect name_card{{960, 18}, {1240, 96}};
  // With the featured card's outline.
  const kit::Rect featured_card{{33, 77}, {1247, 223}};
  const Placed pages[] = {
      {Page::kHelp, "help", name_card},
      {Page::kProjects, "projects", featured_card},
      {Page::kJoining, "joining", name_card},
      {Page::kLeaving, "leaving", name_card},
      {Page::kControls, "controls", std::nullopt},
      {Page::kCredits, "credits", std::nullopt},
      // The cards, the server's details, the settings' help and the setup's sheet above the foot.
      {Page::kLauncherHome, "home", kit::Rect{{427, 93}, {1232, 643}}},
      {Page::kBrowser, "browser", kit::Rect{{887, 204}, {1232, 640}}},
      {Page::kSettings, "settings", kit::Rect{{928, 167}, {1232, 640}}},
      {Page::kSetupSettings, "setup-settings", kit::Rect{{427, 93}, {1232, 650}}},
      {Page::kGameFiles, "file-browser", kit::Rect{{100, 64}, {1180, 636}}},
  };
  // A friend on a server whose name fills its column.
  test::Registry registry;
  registry.Answer("players", fmt::format(R"({{"rows": [{{"name": "Bo", "gid": "g1", )"
                                         R"("server": "{}", "map": "Wake Island"}}]}})",
                                         std::string(120, 'M')));
  const test::ScopedFlag listed("vn_backend_registry", registry.address());
  constexpr std::pair<Page, std::string_view> kJoinPages[] = {{Page::kBrowser, "browser"},
                                                              {Page::kFriends, "friends"}};
  for (const auto& [width, height] : {std::pair(1280u, 720u), std::pair(1920u, 1080u)}) {
    SCOPED_TRACE(width);
    ui.Resize(width, height);
    Create("player_name = Ada\n");
    // The shipped picture of the Enter key, as wide as the program's own.
    const std::filesystem::path glyphs = user_dir / "glyphs";
    std::filesystem::create_directories(glyphs / "keyboard");
    test::Picture enter{131, 64};
    enter.pixels.assign(131 * 64, 0xe9e5da);
    ASSERT_TRUE(enter.SavePng(glyphs / "keyboard/Enter.png"));
    kit::SetGlyphDir(glyphs);
    Show(Page::kHelp);
    const Stage stage(ImGui::GetIO().DisplaySize);
    const auto on_stage = [&](const kit::Rect& box) {
      return stage.Box(box.min.x, box.min.y, box.max.x, box.max.y);
    };
    for (const Placed& placed : pages) {
      SCOPED_TRACE(placed.name);
      Show(placed.page);
      // The game files step's own file browser, the lowest of its sheets.
      if (placed.page == Page::kGameFiles) Tap(kPadA);
      ui.Press(Key::kLeft);
      ui.Screenshot(fmt::format("placed-{}-{}x{}", placed.name, width, height));
      const auto stamp = test::DrawnWithin(stage.Box(-400, -400, 1680, 1120), kStampEdge);
      ASSERT_TRUE(stamp);
      EXPECT_LT(stamp->height(), 110 * stage.scale) << "one stamp: " << Shown(stamp);
      if (placed.clear_of_stamp) {
        const kit::Rect clear = on_stage(*placed.clear_of_stamp);
        EXPECT_TRUE(stamp->max.y < clear.min.y || stamp->min.y > clear.max.y ||
                    stamp->max.x < clear.min.x || stamp->min.x > clear.max.x)
            << Shown(stamp) << " over " << Shown(clear);
      }
    }

    // The frame of YES on the pause page's exit card, which opens the leaving page: the pause
    // page's own stamp stands in its column, and none comes over the name card.
    game->stage = kStageMatch;
    Show(Page::kPause);
    menu->pause.confirm = kPauseExitGame;
    ui.Press(Key::kLeft);
    Tap(kPadA);
    ASSERT_EQ(menu->page, Page::kLeaving);
    EXPECT_EQ(test::DrawnWithin(on_stage(name_card), kStampEdge), std::nullopt)
        << Shown(test::DrawnWithin(on_stage(name_card), kStampEdge));
    game->stage = kStageMainMenu;

    // Each pop-up on the way into a match holds its tape where no lettering of the page beneath it
    // lies, which would show through: over the browser, and over the friends list, whose first row
    // tells where a friend plays in as long a line as its column takes.
    menu->State<JoinGates>().password_server.name = "Locked";
    menu->update_request.server_version = "0.4.7";
    constexpr std::pair<bool Popups::*, std::string_view> kOnTheWayIn[] = {
        {&Popups::password, "password"},         {&Popups::update, "update"},
        {&Popups::restart, "restart"},           {&Popups::tick, "tick"},
        {&Popups::experimental, "experimental"},
    };
    // The experimental card's own place keeps its tape clear of every one of them, and it stays
    // there.
    std::optional<kit::Rect> experimental_tape;
    for (const auto& [page, page_name] : kJoinPages) {
      Show(page);
      if (page == Page::kFriends) {
        ASSERT_TRUE(test::WaitUntil([&] { return menu->State<Boards>().friends.Copy().answered; }));
      }
      for (const auto& [raised, name] : kOnTheWayIn) {
        SCOPED_TRACE(fmt::format("{} over the {}", name, page_name));
        menu->popups.*raised = true;
        menu->question_focus = 0;
        Show(page);
        const test::Picture picture =
            ui.Screenshot(fmt::format("placed-{}-over-{}-{}x{}", name, page_name, width, height));
        const auto tape = test::DrawnWithin(stage.Box(-400, -400, 1680, 1120), kTape);
        ASSERT_TRUE(tape);
        // The focused answer of a card that has answers stands on it, whose light paper goes on
        // below it, rather than over the dimmed page.
        if (raised != &Popups::password) {
          const auto focused =
              test::DrawnWithin(stage.Box(-400, -400, 1680, 1120), kit::kGreenShadow);
          ASSERT_TRUE(focused);
          const uint32_t below =
              picture.At(static_cast<uint32_t>(focused->centre().x),
                         static_cast<uint32_t>(focused->max.y + 10 * stage.scale));
          EXPECT_GT(below & 0xff, 0xb0u) << fmt::format("{:06X} below the answer", below);
        }
        if (raised == &Popups::experimental) {
          if (!experimental_tape) experimental_tape = tape;
          EXPECT_EQ(Shown(tape), Shown(experimental_tape));
        }
        for (const ImU32 lettering : {kit::kInk, kit::kInkSoft, kit::kInkFaint, kit::kKhaki,
                                      kTextBright, kTextPlain, kTextDim}) {
          EXPECT_EQ(test::DrawnWithin(*tape, lettering), std::nullopt)
              << fmt::format("{:08X} under the tape {}", lettering, Shown(tape));
        }
        // The update question's text breaks its lines between words, never inside a version.
        if (raised == &Popups::update) {
          const std::vector<std::string> lines =
              test::LinesWithin(stage.Box(390, 100, 890, 520), kit::kInkBody,
                                kit::GetFonts()->plain, 18 * stage.scale);
          for (const std::string version : {"0.4.7", VnVersion()}) {
            EXPECT_THAT(lines, Contains(HasSubstr(version)));
          }
        }
        menu->popups.*raised = false;
      }
    }

    // The setup's steps whose strip of keys runs along the foot, the longest with the finish's
    // label, leave the update note the room right of the strip.
    for (const Page page :
         {Page::kSetupReady, Page::kSetupPrompts, Page::kSetupVoice, Page::kSetupSettings}) {
      SCOPED_TRACE(static_cast<int>(page));
      Show(page);
      ui.Press(Key::kLeft);
      ui.Screenshot(fmt::format("foot-{}-{}x{}", static_cast<int>(page), width, height));
      const kit::Rect foot = stage.Box(0, 650, 960, 700);
      const auto strip = test::DrawnWithin(foot, kit::kPlate);
      const auto note = test::DrawnWithin(foot, kit::kKhaki);
      ASSERT_TRUE(strip && note);
      EXPECT_LT(strip->max.x, note->min.x) << Shown(strip) << " and " << Shown(note);
      EXPECT_LE(note->max.x, stage.At(933, 0).x) << Shown(note);
    }

    // Each of the help page's rows in turn, with its key's chip inside its right end.
    Show(Page::kHelp);
    for (int row = 0; row < kHelpEntryCount; ++row) {
      SCOPED_TRACE(row);
      menu->State<HelpState>().row = row;
      ui.Press(Key::kLeft);
      const kit::Rect box = stage.Box(48, 167 + 43 * row, 400, 210 + 43 * row);
      const kit::Rect wider = stage.Box(300, 167 + 43 * row, 440, 210 + 43 * row);
      // The key's picture, or its drawn cap.
      for (const ImU32 colour : {kit::kWhite, IM_COL32(233, 229, 218, 255)}) {
        const auto chip = test::DrawnWithin(wider, colour);
        EXPECT_TRUE(!chip || Within(*chip, box)) << Shown(chip) << " in " << Shown(box);
      }
      EXPECT_TRUE(test::DrawnWithin(wider, kit::kWhite) ||
                  test::DrawnWithin(wider, IM_COL32(233, 229, 218, 255)));
    }

    // The featured card's own strip ends inside the card.
    Show(Page::kProjects);
    menu->State<ProjectsState>().row = kProjectsFeatured;
    ui.Press(Key::kLeft);
    const auto strip = test::DrawnWithin(stage.Box(900, 84, 1280, 216), kit::kPlate);
    ASSERT_TRUE(strip);
    EXPECT_LT(strip->max.x, stage.At(1240, 0).x) << Shown(strip);
  }
}

}  // namespace
}  // namespace varnok::menu
