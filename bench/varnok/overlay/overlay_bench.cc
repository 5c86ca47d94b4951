#include "bench/support/ratio.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui/dialog_harness.h"
#include "varnok/kit/game_font/font_data.h"
#include "varnok/kit/game_font/vn_font.h"
#include "varnok/overlay/graphics_panel/graphics_panel.h"
#include "varnok/overlay/perf_overlay.h"

namespace varnok {
namespace {

constexpr char kText[] = "SIXTY CHARACTERS OF LETTERING, AS A LONG HEADING MIGHT HAVE.";

// Times `draw_text` within one frame, on a list that is emptied again each time.
void InFrame(benchmark::State& state, void (*draw_text)(ImDrawList*)) {
  test::DialogHarness ui;
  const test::FunctionDialog dialog(&ui.drawer(), [&] {
    ImDrawList draw(ImGui::GetDrawListSharedData());
    for (auto _ : state) {
      draw._ResetForNewFrame();
      draw.PushClipRectFullScreen();
      draw.PushTexture(ImGui::GetIO().Fonts->TexRef);
      draw_text(&draw);
    }
  });
  ui.RunFrames();
}

void GameText(benchmark::State& state) {
  game_font::FontData font{.width = 16,
                           .height = 16,
                           .kerning = {{{'A', 'C'}, -1}},
                           .pixels = std::vector<uint8_t>(256)};
  for (int code = '!'; code <= '~'; ++code)
    font.glyphs[code] = {.width = 8, .rows = 8, .advance = 9};
  const test::TempDir cache;
  cache.Write("vn_font_list_item.bin", game_font::EncodeCache(font));
  if (!VnFontReadyNamed("list_item", {}, cache.path())) return state.SkipWithError("no font");
  InFrame(state, [](ImDrawList* draw) {
    VnTextNamed("list_item", draw, {}, 8, IM_COL32_WHITE, kText, 1);
  });
}
BENCHMARK(GameText);

void ImGuiText(benchmark::State& state) {
  InFrame(state, [](ImDrawList* draw) { draw->AddText({}, IM_COL32_WHITE, kText); });
}
BENCHMARK(ImGuiText);

void Frame(benchmark::State& state) {
  test::DialogHarness ui;
  const test::FunctionDialog nothing(&ui.drawer(), [] {});
  if (state.range()) {
    CreateGraphicsPanel(&ui.drawer());
    CreatePerfOverlay(&ui.drawer());
  }
  for (auto _ : state) ui.RunFrames();
}
BENCHMARK(Frame)->Arg(0)->Arg(1);

const bench::Ratio kRatios[] = {
    {"VnTextNamed against AddText", "GameText", "ImGuiText", 3},
    {"frame with idle overlays against an empty one", "Frame/1", "Frame/0", 2},
};

}  // namespace
}  // namespace varnok
