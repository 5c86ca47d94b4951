// The home page's frame against a bare ImGui frame of the same lettering and rectangles, what an
// idle home page costs over many frames, and what a frame of the controls page allocates.
#include "bench/support/menu/menu_bench.h"
#include "bench/support/ratio.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/home/home.h"
#include "varnok/menu/home/home_state.h"

namespace varnok::menu {
namespace {

using bench::ResidentKiB;
using Home = bench::WarmMenu;

constexpr std::string_view kBareText = "QUICK PLAY · THE BUSIEST SERVER WITH ROOM";

void HomePage(benchmark::State& state) {
  Home home(Page::kLauncherHome);
  for (auto _ : state) home.ui.RunFrames();
}
BENCHMARK(HomePage);

// What the home page emits, as plain ImGui calls: about as many rectangles and words.
void BareFrame(benchmark::State& state) { bench::RunBareFrames(state, kBareText); }
BENCHMARK(BareFrame);

// The baseline is fair when it emits about as many vertices as the page.
double VerticesAgainstBare() { return bench::VerticesAgainstBare(Page::kLauncherHome, kBareText); }

double AllocationsPerIdleFrame() {
  Home home(Page::kLauncherHome);
  return bench::AllocationsPerFrame(home);
}

// Every row of the controls' three tabs in turn.
double AllocationsPerControlsFrame() {
  bench::WarmMenu controls(Page::kControls);
  double allocations = 0;
  for (int tab = 0; tab < kControlsTabCount; ++tab) {
    controls.menu->State<ControlsState>().tab = tab;
    controls.ui.RunFrames();
    allocations += bench::AllocationsPerFrame(controls);
  }
  return allocations / static_cast<int>(kControlsTabCount);
}

double GrowthOverTenThousandFrames() {
  Home home(Page::kLauncherHome);
  home.ui.RunFrames(1000);
  const size_t before = ResidentKiB();
  home.ui.RunFrames(10000);
  return static_cast<double>(ResidentKiB()) - static_cast<double>(before);
}

const bench::Ratio kRatios[] = {
    {"home page frame against a bare ImGui frame of its lettering", "HomePage", "BareFrame", 5},
    {"resident KiB gained by an idle home page over 10,000 frames", GrowthOverTenThousandFrames,
     256},
    {"allocations in an idle home page frame", AllocationsPerIdleFrame, 0},
    {"allocations in a frame of the controls page", AllocationsPerControlsFrame, 0},
    {"vertices of the home page against the bare frame's", VerticesAgainstBare, 1.25},
};

}  // namespace
}  // namespace varnok::menu
