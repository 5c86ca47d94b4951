#include <fmt/format.h>

#include "tests/support/menu/menu_test.h"
#include "varnok/menu/home/home.h"
#include "varnok/menu/home/home_state.h"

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

}  // namespace
}  // namespace varnok::menu
