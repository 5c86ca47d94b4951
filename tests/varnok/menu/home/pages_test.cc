#include <fmt/format.h>

#include "tests/support/menu/menu_test.h"
#include "varnok/menu/home/home.h"
#include "varnok/menu/home/home_state.h"

namespace varnok::menu {
namespace {

class HomePagesTest : public test::MenuTest {};

// Every page of this folder draws at the usual window sizes and with an empty art cache.
TEST_F(HomePagesTest, EveryPageDrawsAtEverySize) {
  Create("player_name = Ada\nmatch_seconds = 185940\n");
  constexpr std::pair<Page, std::string_view> kPages[] = {
      {Page::kLauncherHome, "home"}, {Page::kHelp, "help"},         {Page::kControls, "controls"},
      {Page::kCredits, "credits"},   {Page::kProjects, "projects"}, {Page::kReport, "report"},
      {Page::kStarting, "starting"}, {Page::kUpdate, "update"},
  };
  for (auto [width, height] : {std::pair(1280u, 720u), {1024u, 768u}, {3440u, 1440u}}) {
    ui.Resize(width, height);
    for (auto [page, name] : kPages) {
      menu->launcher.mode = true;
      Show(page);
      ui.Screenshot(fmt::format("{}-{}x{}", name, width, height));
    }
    menu->popups.whats_new = true;
    menu->State<WhatsNewView>().all = true;
    Show(Page::kLauncherHome);
    ui.Screenshot(fmt::format("whatsnew-{}x{}", width, height));
    menu->popups.whats_new = false;
  }
}

}  // namespace
}  // namespace varnok::menu
