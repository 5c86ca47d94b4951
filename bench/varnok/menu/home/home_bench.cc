// The home page's frame against a bare ImGui frame of the same lettering and rectangles, and what
// an idle home page costs over many frames.
#include <fmt/format.h>

#include <fstream>

#include "bench/support/allocations/allocation_count.h"
#include "bench/support/ratio.h"
#include "tests/support/menu/fake_game.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui/dialog_harness.h"
#include "varnok/app/info/folders.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/widgets/fonts.h"
#include "varnok/settings/settings.h"

namespace varnok::menu {
namespace {

// The home page, warm: its pictures are decoded and its lists made.
struct Home {
  Home() : ui(1280, 720, [](ImFontAtlas* atlas) { LoadMenuFonts(atlas); }) {
    SetCacheDir(user_dir / "cache");
    menu.emplace(&ui.drawer(), user_dir.Write(kSettingsFileName, "player_name = Ada\n"), Shell{},
                 std::make_unique<test::FakeGame>());
    menu->launcher.mode = true;
    menu->page = Page::kLauncherHome;
    ui.RunFrames(10);
  }

  test::TempDir user_dir;
  test::DialogHarness ui;
  std::optional<GameMenu> menu;
};

void HomePage(benchmark::State& state) {
  Home home;
  for (auto _ : state) home.ui.RunFrames();
}
BENCHMARK(HomePage);

// What the home page emits, as plain ImGui calls: about as many rectangles and words.
void DrawBare() {
  ImGui::SetNextWindowPos({0, 0});
  ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
  ImGui::Begin("##bare", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs);
  ImDrawList* draw = ImGui::GetWindowDrawList();
  for (int i = 0; i < 60; ++i) {
    const float x = 10.0f * i, y = 7.0f * i;
    draw->AddRectFilled({x, y}, {x + 300, y + 40}, 0xcc0b0f0d);
  }
  for (int i = 0; i < 30; ++i) {
    draw->AddText({20, 14.0f * i}, 0xffd3eaf1, "QUICK PLAY · THE BUSIEST SERVER WITH ROOM");
  }
  ImGui::End();
}

void BareFrame(benchmark::State& state) {
  test::DialogHarness ui(1280, 720, [](ImFontAtlas* atlas) { LoadMenuFonts(atlas); });
  const test::FunctionDialog dialog(&ui.drawer(), DrawBare);
  for (auto _ : state) ui.RunFrames();
}
BENCHMARK(BareFrame);

// The baseline is fair when it emits about as many vertices as the page.
double VerticesAgainstBare() {
  double home_vertices = 0;
  {
    Home home;
    home.ui.RunFrames();
    home_vertices = ImGui::GetDrawData()->TotalVtxCount;
  }
  test::DialogHarness ui(1280, 720, [](ImFontAtlas* atlas) { LoadMenuFonts(atlas); });
  const test::FunctionDialog dialog(&ui.drawer(), DrawBare);
  ui.RunFrames();
  return home_vertices / ImGui::GetDrawData()->TotalVtxCount;
}

size_t ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * 4;
}

double AllocationsPerIdleFrame() {
  Home home;
  const uint64_t before = bench::AllocationCount();
  home.ui.RunFrames(100);
  return static_cast<double>(bench::AllocationCount() - before) / 100;
}

double GrowthOverTenThousandFrames() {
  Home home;
  home.ui.RunFrames(1000);
  const size_t before = ResidentKiB();
  home.ui.RunFrames(10000);
  return static_cast<double>(ResidentKiB()) - static_cast<double>(before);
}

const bench::Ratio kRatios[] = {
    {"home page frame against a bare ImGui frame of its lettering", "HomePage", "BareFrame", 5},
    {"resident KiB gained by an idle home page over 10,000 frames", GrowthOverTenThousandFrames,
     256},
    {"allocations in an idle home page frame", AllocationsPerIdleFrame, 200},
    {"vertices of the home page against the bare frame's", VerticesAgainstBare, 1.25},
};

}  // namespace
}  // namespace varnok::menu
