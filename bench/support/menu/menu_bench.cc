/*
 * Sets a page of the real menu beside a hand-drawn ImGui frame, in time, vertices and allocations.
 * Both sides run in a 1280 x 720 harness with the same fonts, so that they differ in what they
 * draw and not in their surroundings.
 */
#include "bench/support/menu/menu_bench.h"

#include <fstream>
#include <string>

#include "bench/support/allocations/allocation_count.h"
#include "tests/support/menu/fake_game.h"
#include "varnok/app/info/folders.h"
#include "varnok/menu/widgets/fonts.h"
#include "varnok/settings/settings.h"

namespace bench {
namespace {

using varnok::menu::LoadMenuFonts;

void DrawBare(const std::string& text) {
  ImGui::SetNextWindowPos({0, 0});
  ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
  ImGui::Begin("##bare", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs);
  ImDrawList* draw = ImGui::GetWindowDrawList();
  // The last rectangle starts at (590, 413) and ends at (890, 453), so all 60 lie inside a 1280 x
  // 720 display and none is clipped away.
  for (int i = 0; i < 60; ++i) {
    const float x = 10.0f * i, y = 7.0f * i;
    draw->AddRectFilled({x, y}, {x + 300, y + 40}, 0xcc0b0f0d);
  }
  for (int i = 0; i < 30; ++i) draw->AddText({20, 14.0f * i}, 0xffd3eaf1, text.c_str());
  ImGui::End();
}

}  // namespace

// The menu takes the drawer of `ui` and a path in `user_dir`, so both members are declared before
// it and outlive it.
WarmMenu::WarmMenu(varnok::menu::Page page)
    : ui(1280, 720, [](ImFontAtlas* atlas) { LoadMenuFonts(atlas); }) {
  // Set before the menu exists, so that it starts out with a cache folder inside the temporary
  // one.
  varnok::SetCacheDir(user_dir / "cache");
  menu.emplace(&ui.drawer(), user_dir.Write(varnok::kSettingsFileName, "player_name = Ada\n"),
               varnok::menu::Shell{}, std::make_unique<test::FakeGame>());
  menu->launcher.mode = true;
  menu->page = page;
  ui.RunFrames(10);
}

void RunBareFrames(benchmark::State& state, std::string_view text) {
  test::DialogHarness ui(1280, 720, [](ImFontAtlas* atlas) { LoadMenuFonts(atlas); });
  // The dialog keeps its own copy of the text, as DrawBare needs a terminated string and a view
  // need not be one.
  const test::FunctionDialog dialog(&ui.drawer(), [line = std::string(text)] { DrawBare(line); });
  for (auto _ : state) ui.RunFrames();
}

double VerticesAgainstBare(varnok::menu::Page page, std::string_view text) {
  double page_vertices = 0;
  {
    WarmMenu warm(page);
    warm.ui.RunFrames();
    // Copied out before the second harness runs, as GetDrawData then gives the bare frame's data.
    page_vertices = ImGui::GetDrawData()->TotalVtxCount;
  }
  test::DialogHarness ui(1280, 720, [](ImFontAtlas* atlas) { LoadMenuFonts(atlas); });
  const test::FunctionDialog dialog(&ui.drawer(), [line = std::string(text)] { DrawBare(line); });
  ui.RunFrames();
  return page_vertices / ImGui::GetDrawData()->TotalVtxCount;
}

// Counts only what the calling thread allocates. `frames` must be above zero; 250 allocations over
// 100 frames give 2.5.
double AllocationsPerFrame(WarmMenu& warm, int frames) {
  const uint64_t before = AllocationCount();
  warm.ui.RunFrames(frames);
  return static_cast<double>(AllocationCount() - before) / frames;
}

// The second field of statm is the resident size in pages, taken here as 4 KiB each: 2560 pages
// give 10240. A failed read gives 0.
size_t ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * 4;
}

}  // namespace bench
