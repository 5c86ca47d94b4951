#include <atomic>
#include <cstdlib>
#include <new>

#include "bench/support/ratio.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui/dialog_harness.h"
#include "varnok/kit/game_font/font_data.h"
#include "varnok/kit/game_font/vn_font.h"
#include "varnok/kit/text.h"
#include "varnok/overlay/graphics_panel/graphics_panel.h"
#include "varnok/overlay/perf_overlay.h"

// Counts what the program allocates while `g_counting` is set.
namespace {
std::atomic<bool> g_counting = false;
std::atomic<long> g_allocations = 0;
}  // namespace

// The replacements pair malloc with free, which the compiler cannot see across them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
  if (g_counting) ++g_allocations;
  if (void* memory = std::malloc(size ? size : 1)) return memory;
  throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, size_t) noexcept { std::free(memory); }
#pragma GCC diagnostic pop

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

// A font of plain blocks in the cache, which stays loaded once it is ready.
bool LoadBenchFont() {
  game_font::FontData font{.width = 16,
                           .height = 16,
                           .kerning = {{{'A', 'C'}, -1}},
                           .pixels = std::vector<uint8_t>(256)};
  for (int code = '!'; code <= '~'; ++code)
    font.glyphs[code] = {.width = 8, .rows = 8, .advance = 9};
  const test::TempDir cache;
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
  test::DialogHarness ui;
  const test::FunctionDialog dialog(&ui.drawer(), [&] {
    ImDrawList draw(ImGui::GetDrawListSharedData());
    for (int call = 0; call <= kCalls; ++call) {
      draw._ResetForNewFrame();
      draw.PushClipRectFullScreen();
      draw.PushTexture(ImGui::GetIO().Fonts->TexRef);
      g_counting = call > 0;
      draw_text(&draw);
      g_counting = false;
    }
  });
  g_allocations = 0;
  ui.RunFrames();
  return static_cast<double>(g_allocations) / kCalls / (sizeof(kText) - 1);
}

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
    {"Spaced with spacing against AddText", "KitSpaced", "ImGuiText", 8},
    {"allocations a character of Spaced", [] { return AllocationsPerCharacter(SpacedText); }, 0},
    {"allocations a character of VnTextNamed",
     [] {
       if (!LoadBenchFont()) return 1.0;
       return AllocationsPerCharacter([](ImDrawList* draw) {
         VnTextNamed("list_item", draw, {}, 8, IM_COL32_WHITE, kText, 1);
       });
     },
     0},
    {"frame with idle overlays against an empty one", "Frame/1", "Frame/0", 2},
};

}  // namespace
}  // namespace varnok
