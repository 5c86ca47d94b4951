/*
 * Measures the drawing of text and of the overlays, in time and in allocations. The text is drawn
 * many times over inside one dialog callback, because ImGui needs a frame under way, while the
 * overlays are measured over whole frames. The table at the end sets the results against plain
 * ImGui text, an empty frame or zero.
 */
#include "bench/support/allocations/allocation_count.h"
#include "bench/support/ratio.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui/dialog_harness.h"
#include "varnok/kit/game_font/font_data.h"
#include "varnok/kit/game_font/vn_font.h"
#include "varnok/kit/text.h"
#include "varnok/overlay/graphics_panel/graphics_panel.h"
#include "varnok/overlay/perf_overlay.h"

namespace varnok {
namespace {

constexpr char kText[] = "SIXTY CHARACTERS OF LETTERING, AS A LONG HEADING MIGHT HAVE.";

// Times `draw_text` within one frame, on a list that is emptied again each time.
void InFrame(benchmark::State& state, void (*draw_text)(ImDrawList*)) {
  // The dialog's callback runs when RunFrames draws it, so the whole timed loop passes within that
  // call.
  test::DialogHarness ui;
  const test::FunctionDialog dialog(&ui.drawer(), [&] {
    ImDrawList draw(ImGui::GetDrawListSharedData());
    for (auto _ : state) {
      // The reset keeps the list's buffers but empties its clip and texture stacks, so both are
      // pushed again before each drawing.
      draw._ResetForNewFrame();
      draw.PushClipRectFullScreen();
      draw.PushTexture(ImGui::GetIO().Fonts->TexRef);
      draw_text(&draw);
    }
  });
  ui.RunFrames();
}

// A font of plain blocks in the cache, which stays loaded once it is ready.
bool LoadBenchFont() {
  // The 256 pixels are 16 by 16. The kerning pair of A and C occurs in kText, in CHARACTERS, so
  // the drawing meets kerning too.
  game_font::FontData font{.width = 16,
                           .height = 16,
                           .kerning = {{{'A', 'C'}, -1}},
                           .pixels = std::vector<uint8_t>(256)};
  for (int code = '!'; code <= '~'; ++code)
    font.glyphs[code] = {.width = 8, .rows = 8, .advance = 9};
  const test::TempDir cache;
  // The file's name carries the font's name, list_item, by which the next line and the drawing
  // calls ask for it.
  cache.Write("vn_font_list_item.bin", game_font::EncodeCache(font));
  return VnFontReadyNamed("list_item", {}, cache.path());
}

void GameText(benchmark::State& state) {
  if (!LoadBenchFont()) return state.SkipWithError("no font");
  InFrame(state, [](ImDrawList* draw) {
    VnTextNamed("list_item", draw, {}, 8, IM_COL32_WHITE, kText, 1);
  });
}
BENCHMARK(GameText);

void ImGuiText(benchmark::State& state) {
  InFrame(state, [](ImDrawList* draw) { draw->AddText({}, IM_COL32_WHITE, kText); });
}
BENCHMARK(ImGuiText);

void SpacedText(ImDrawList* draw) {
  kit::Spaced(draw, ImGui::GetFont(), ImGui::GetFontSize(), {}, IM_COL32_WHITE, kText, 2);
}

void KitSpaced(benchmark::State& state) { InFrame(state, SpacedText); }
BENCHMARK(KitSpaced);

// Allocations of one call for each of its characters, once the draw list has grown.
double AllocationsPerCharacter(void (*draw_text)(ImDrawList*)) {
  constexpr int kCalls = 100;
  uint64_t allocations = 0;
  test::DialogHarness ui;
  const test::FunctionDialog dialog(&ui.drawer(), [&] {
    ImDrawList draw(ImGui::GetDrawListSharedData());
    // Call 0 grows the list's buffers and is left out, so 101 calls run and 100 count.
    for (int call = 0; call <= kCalls; ++call) {
      draw._ResetForNewFrame();
      draw.PushClipRectFullScreen();
      draw.PushTexture(ImGui::GetIO().Fonts->TexRef);
      const uint64_t before = bench::AllocationCount();
      draw_text(&draw);
      if (call > 0) allocations += bench::AllocationCount() - before;
    }
  });
  ui.RunFrames();
  // sizeof counts the closing null, so 61 - 1 gives the 60 characters. One allocation in each call
  // would come out as 100 / 100 / 60, about 0.017.
  return static_cast<double>(allocations) / kCalls / (sizeof(kText) - 1);
}

void Frame(benchmark::State& state) {
  test::DialogHarness ui;
  const test::FunctionDialog nothing(&ui.drawer(), [] {});
  // The empty dialog is there in both cases; argument 1 adds the panel and the overlay, and no key
  // is pressed to open them.
  if (state.range()) {
    CreateGraphicsPanel(&ui.drawer());
    CreatePerfOverlay(&ui.drawer());
  }
  for (auto _ : state) ui.RunFrames();
}
BENCHMARK(Frame)->Arg(0)->Arg(1);

// The open panel with its rows and its frame times, on the frame after it opened.
double AllocationsPerPanelFrame() {
  test::DialogHarness ui;
  CreateGraphicsPanel(&ui.drawer());
  ui.Press(qor::ui::VirtualKey::kF8);
  ui.RunFrames(3);
  const uint64_t before = bench::AllocationCount();
  ui.RunFrames(100);
  return static_cast<double>(bench::AllocationCount() - before) / 100;
}

const bench::Ratio kRatios[] = {
    {"VnTextNamed against AddText", "GameText", "ImGuiText", 3},
    {"Spaced with spacing against AddText", "KitSpaced", "ImGuiText", 8},
    {"allocations a character of Spaced", [] { return AllocationsPerCharacter(SpacedText); }, 0},
    {"allocations a character of VnTextNamed",
     [] {
       // A failed load must not pass for drawing without allocations, so it returns 1, above the
       // limit of 0.
       if (!LoadBenchFont()) return 1.0;
       return AllocationsPerCharacter([](ImDrawList* draw) {
         VnTextNamed("list_item", draw, {}, 8, IM_COL32_WHITE, kText, 1);
       });
     },
     0},
    {"frame with idle overlays against an empty one", "Frame/1", "Frame/0", 2},
    {"allocations in a frame of the open graphics panel", AllocationsPerPanelFrame, 0},
};

}  // namespace
}  // namespace varnok
