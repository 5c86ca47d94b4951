#include "tests/varnok/menu/setup/setup_test.h"
#include "varnok/menu/setup/file_browser.h"

namespace varnok::menu {
namespace {

// Each channel within a few steps of the colour, which is 0xRRGGBB as the picture holds it.
testing::AssertionResult Near(uint32_t pixel, uint32_t colour) {
  for (int shift : {0, 8, 16}) {
    const int a = (pixel >> shift) & 0xff, b = (colour >> shift) & 0xff;
    if (std::abs(a - b) > 3) {
      return testing::AssertionFailure() << fmt::format("{:06X} is not {:06X}", pixel, colour);
    }
  }
  return testing::AssertionSuccess();
}

// The setup's frame has its colours at points worked out by hand, at every size.
TEST_F(SetupTest, TheFramesColoursAndClicksLieWhereTheStageSays) {
  StartLauncher(Page::kSetupVoice);
  struct Probe {
    float x, y;
    uint32_t colour;
  };
  const Probe kProbes[] = {
      // The box of a done step: 0xFF328A5D as ImGui packs it.
      {72, 185, 0x5D8A32},
      // The current step's row and the content panel, plain paper without the game's art.
      {300, 431, 0xECE5D1},
      {1225, 100, 0xECE5D1},
      // The current step's accent, 0xF2303ECE over the paper.
      {50, 431, 0xCF4638},
  };
  for (auto [width, height] : {std::pair(1280u, 720u), {1024u, 768u}, {3440u, 1440u}}) {
    ui.Resize(width, height);
    ui.RunFrames();
    const test::Picture picture = ui.Screenshot();
    const Stage stage(ImVec2(static_cast<float>(width), static_cast<float>(height)));
    for (const Probe& probe : kProbes) {
      const ImVec2 at = stage.At(probe.x, probe.y);
      EXPECT_TRUE(
          Near(picture.At(static_cast<uint32_t>(at.x), static_cast<uint32_t>(at.y)), probe.colour))
          << probe.x << ", " << probe.y << " at " << width << "x" << height;
    }
    // And a click lands on the card that is drawn there.
    ClickAt(1020, 300);
    EXPECT_EQ(flow().voice_choice, 1);
    ClickAt(640, 300);
    EXPECT_EQ(flow().voice_choice, 0);
  }
}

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
      if (page == Page::kSoldierName) BeginAccount(*menu, /*in_setup=*/width != 3440);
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
