#include "tests/varnok/menu/setup/setup_test.h"
#include "varnok/menu/setup/file_browser.h"

namespace varnok::menu {
namespace {

// Every step draws at the usual window sizes, with an empty art cache.
TEST_F(SetupTest, EveryStepDrawsAtEverySize) {
  test::TempDir home;
  home.Write("Downloads/package", std::string(3 << 20, 'x'));
  const test::ScopedEnv home_variable("HOME", home.path().string());
  StartLauncher(Page::kGameFiles, "player_name = Ada\ncvar.vn_voice_mode = push\n");
  game->shaders = GameLink::ShaderProgress{.queued = 480, .done = 200, .loading = 1};
  constexpr std::pair<Page, std::string_view> kSteps[] = {
      {Page::kGameFiles, "files"},       {Page::kSoldierName, "name"},
      {Page::kSetupSettings, "display"}, {Page::kSetupPrompts, "prompts"},
      {Page::kSetupVoice, "voice"},      {Page::kShaders, "shaders"},
      {Page::kSetupReady, "ready"},
  };
  Wait(1);
  for (auto [width, height] : {std::pair(1280u, 720u), {1024u, 768u}, {3440u, 1440u}}) {
    ui.Resize(width, height);
    for (auto [page, name] : kSteps) {
      flow().shaders_in_setup = page == Page::kShaders && width == 1024;
      Show(page);
      ui.Screenshot(fmt::format("{}-{}x{}", name, width, height));
    }
    for (int sub_step : {kSubStepGraphics, kSubStepControls}) {
      flow().setup_sub_step = sub_step;
      Show(Page::kSetupSettings);
      ui.Screenshot(fmt::format("settings{}-{}x{}", sub_step, width, height));
    }
    flow().setup_sub_step = kSubStepDisplay;
    menu->State<FileBrowser>().browse_open = false;
    Show(Page::kGameFiles);
    Tap(kPadA);
    ui.Screenshot(fmt::format("browser-{}x{}", width, height));
    Wait(0.3);
    Tap(kPadB);
  }
}

}  // namespace
}  // namespace varnok::menu
