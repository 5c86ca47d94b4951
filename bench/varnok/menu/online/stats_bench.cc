// The stats page's frame against a bare ImGui frame of about as much lettering, and what a frame of
// it allocates while its record stands still.
#include <fmt/format.h>

#include "bench/support/menu/menu_bench.h"
#include "bench/support/ratio.h"
#include "varnok/menu/core/game_menu.h"

namespace varnok::menu {
namespace {

// More score events than the page shows.
struct StatsPage : bench::WarmMenu {
  StatsPage() : WarmMenu(Page::kStats) {
    for (int event = 0; event < 14; ++event) {
      menu->settings.Set(fmt::format("stat.CQ_StringForEvent_{}", event),
                         fmt::format("{},{}", event + 1, 25 * event));
    }
    menu->settings.Set("match_seconds", "7260");
    ui.RunFrames(3);
  }
};

void StatsFrame(benchmark::State& state) {
  StatsPage page;
  for (auto _ : state) page.ui.RunFrames();
}
BENCHMARK(StatsFrame);

void BareFrame(benchmark::State& state) { bench::RunBareFrames(state, "CQ STRING FOR EVENT 12"); }
BENCHMARK(BareFrame);

double AllocationsPerStillFrame() {
  StatsPage page;
  return bench::AllocationsPerFrame(page);
}

const bench::Ratio kRatios[] = {
    {"stats page frame against a bare ImGui frame of its lettering", "StatsFrame", "BareFrame", 5},
    {"allocations in a frame of the stats page", AllocationsPerStillFrame, 0},
};

}  // namespace
}  // namespace varnok::menu
