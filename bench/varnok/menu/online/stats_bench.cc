// What a frame of the stats page allocates while its record stands still, and once a score event
// has been folded in.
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

double AllocationsPerStillFrame() {
  StatsPage page;
  return bench::AllocationsPerFrame(page);
}

const bench::Ratio kRatios[] = {
    {"allocations in a frame of the stats page", AllocationsPerStillFrame, 0},
};

}  // namespace
}  // namespace varnok::menu
