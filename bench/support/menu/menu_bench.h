// What the menu's benchmarks measure pages against: a warm menu on one page, a bare ImGui frame
// of about as many rectangles and words, and the resident memory.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <optional>
#include <string_view>

#include "tests/support/temp_dir.h"
#include "tests/support/ui/dialog_harness.h"
#include "varnok/menu/core/game_menu.h"

namespace bench {

// The menu in launcher mode on that page, warm: its pictures are decoded and its lists made.
struct WarmMenu {
  explicit WarmMenu(varnok::menu::Page page);

  test::TempDir user_dir;
  test::DialogHarness ui;
  std::optional<varnok::menu::GameMenu> menu;
};

// Runs frames of 60 rectangles and 30 lines of the text, as plain ImGui calls.
void RunBareFrames(benchmark::State& state, std::string_view text);
// The vertices that the page emits against those of the bare frame.
double VerticesAgainstBare(varnok::menu::Page page, std::string_view text);

// The allocations of each of the next frames of the menu, on average.
double AllocationsPerFrame(WarmMenu& warm, int frames = 100);

size_t ResidentKiB();

}  // namespace bench
