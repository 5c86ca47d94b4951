/*
 * Draws the metrics box in the game's foreground, with a level of detail that is read from the
 * flag in every frame. F2 only rewrites the flag, and the next draw follows it. PerfOverlay starts
 * or stops the sampler to suit the level, then makes a Painter for the one frame, whose lines go
 * down the box in the order of the calls. The box's lower edge is left in g_perf_bottom for other
 * code to read.
 */
#include "varnok/overlay/perf_overlay.h"

#include <fmt/core.h>

#include <algorithm>
#include <span>

#include "qor/cvar/flag.h"
#include "qor/ui/imgui_drawer.h"
#include "qor/ui/key_binds.h"
#include "varnok/guest/frame_rate.h"
#include "varnok/kit/rect.h"
#include "varnok/kit/text.h"
#include "varnok/menu/api/menu_api.h"
#include "varnok/overlay/metrics_sampler.h"
#include "varnok/overlay/style.h"

QOR_DEFINE_STRING(vn_performance_metrics, "off", "VARNOK", "Performance metrics: off, fps, full");

namespace varnok {
namespace {

enum class Level { kOff, kFps, kFull };

constexpr ImU32 kGood = Rgb(0x8BD550), kFair = Rgb(0xF0C85A), kPoor = Rgb(0xF06E5A);
constexpr ImU32 kValueColour = Rgb(0xECEEF2), kUnitColour = Rgb(0xA0A6B0);

// In units of the overlay's scale.
constexpr float kLarge = 15, kSmall = 12, kLineHeight = 19, kColumnWidth = 66, kGap = 6;
constexpr float kLeft = 20, kTop = 18, kFullLabelWidth = 58;

float g_perf_bottom = 0;

// Text other than "fps" and "full" counts as off.
Level CurrentLevel() {
  if (FLAGS_vn_performance_metrics.Is("fps")) return Level::kFps;
  return FLAGS_vn_performance_metrics.Is("full") ? Level::kFull : Level::kOff;
}

void StepLevel() {
  // Indexed by the current level, so the entries must keep the order of Level: off leads to fps,
  // fps to full, full to off.
  constexpr const char* kNext[] = {"fps", "full", "off"};
  FLAGS_vn_performance_metrics.Set(kNext[static_cast<int>(CurrentLevel())]);
}

struct Cell {
  std::string value;
  const char* unit = "";
};

std::string Whole(double value) { return value >= 0 ? fmt::format("{:.0f}", value) : "-"; }
std::string Tenths(double value) { return value >= 0 ? fmt::format("{:.1f}", value) : "-"; }
// An unknown amount stays negative after the division and so still reads "-"; 8192 MiB reads
// "8.0".
std::string Gibibytes(double mebibytes) { return Tenths(mebibytes / 1024); }

// Draws one frame of the overlay.
class Painter {
 public:
  Painter(float display_height, double fps, double milliseconds)
      : s_(display_height / 1080 * 1.25f), fps_(fps), milliseconds_(milliseconds) {}

  // Each gives the lower edge of its box.
  float DrawFpsOnly() {
    // TextWidth measures in pixels, so the division brings the width back to units.
    label_width_ = kit::TextWidth(label_font_, kLarge * s_, "FPS") / s_ + 4;
    // The 138 is two columns of 66 and the gap of 6; the 28 is the left edge of 20 and a margin of
    // 8. The box is drawn first so that the text lies over it.
    const float bottom = Box(28 + label_width_ + 138, 43);
    Line("FPS",
         fps_ >= 55   ? kGood
         : fps_ >= 28 ? kFair
                      : kPoor,
         {{Whole(fps_)}, {Tenths(milliseconds_), "ms"}});
    return bottom;
  }

  float DrawFull(const MetricsSample& sample) {
    // Five lines of 19 from 18 end at 113, and the graph takes 117 to 155, which leaves 10 below
    // it. Three columns end at 20 + 58 + 3 * 66 + 2 * 6 = 288, as the graph does, with a margin of
    // 8.
    const float bottom = Box(296, 165);
    GpuLine(sample);
    Line("VRAM", Rgb(0xBE82E6),
         {{Gibibytes(sample.vram_used_mib), "GiB"},
          {"/ " + Gibibytes(sample.vram_total_mib)},
          {"-", "ms"}});
    Line("CPU", Rgb(0x50A0EB),
         {{Whole(sample.cpu_percent), "%"}, {Whole(sample.game_cpu_percent), "%"}}, "game");
    Line("RAM", Rgb(0xEB7DAA),
         {{Gibibytes(sample.ram_used_mib), "GiB"}, {Gibibytes(sample.game_ram_mib), "GiB"}},
         "game");
    Line("VULKAN", Rgb(0xF07855), {{Whole(fps_), "FPS"}, {Tenths(milliseconds_), "ms"}});
    Graph(kit::Rect::Sized(ImVec2(kLeft, y_ + 4) * s_, ImVec2(268, 38) * s_));
    return bottom;
  }

 private:
  float Box(float right, float bottom) const {
    kit::Fill(draw_, {ImVec2(12, 12) * s_, ImVec2(right, bottom) * s_}, Rgb(0x080A10, 150));
    return bottom * s_;
  }

  void GpuLine(const MetricsSample& sample) {
    constexpr ImU32 kColour = Rgb(0x58C878);
    const Cell load{Whole(sample.gpu_percent), "%"};
    // With neither temperature nor clock known, the line shows the load alone; with one of them
    // known, the other reads "-".
    if (sample.gpu_temp_c < 0 && sample.gpu_clock_mhz < 0) return Line("GPU", kColour, {load});
    Line("GPU", kColour,
         {load, {Whole(sample.gpu_temp_c), "°C"}, {Whole(sample.gpu_clock_mhz), "MHz"}});
  }

  void Line(const char* label, ImU32 colour, std::initializer_list<Cell> cells,
            const char* last_word = "") {
    const float top = y_ * s_, unit_top = top + 0.8f * (kLarge - kSmall) * s_;
    kit::Text(draw_, label_font_, kLarge * s_, {kLeft * s_, top}, colour, label);
    float cursor = (kLeft + label_width_) * s_;
    for (const Cell& cell : cells) {
      // The unit ends at the column's right edge and the value ends 3 units before it, so numbers
      // stay in place as their digits change. Without a unit the value itself ends at the edge.
      const float unit_left =
          cursor + kColumnWidth * s_ - kit::TextWidth(text_font_, kSmall * s_, cell.unit);
      const float value_right = unit_left - (*cell.unit ? 3 * s_ : 0);
      kit::Text(draw_, text_font_, kLarge * s_,
                {value_right - kit::TextWidth(text_font_, kLarge * s_, cell.value), top},
                kValueColour, cell.value);
      kit::Text(draw_, text_font_, kSmall * s_, {unit_left, unit_top}, kUnitColour, cell.unit);
      cursor += (kColumnWidth + kGap) * s_;
    }
    kit::Text(draw_, text_font_, kSmall * s_, {cursor, unit_top}, kUnitColour, last_word);
    y_ += kLineHeight;
  }

  void Graph(const kit::Rect& box) const {
    constexpr int kPoints = 200;
    kit::Fill(draw_, box, Rgb(0, 70), 2 * s_);
    float times[kPoints];
    const int count = RecentFrameTimes(times, kPoints);
    // A line needs two points; until then only the background is drawn.
    if (count < 2) return;
    const float worst = std::ranges::max(std::span(times, count));
    // Fixed steps keep the scale from shifting with every frame: a worst time of 30 ms gives a
    // scale of 50 ms.
    const int scale = worst <= 24.5f ? 35 : worst <= 35 ? 50 : worst <= 70 ? 100 : 200;
    const auto height_of = [&](float milliseconds) {
      // Screen y grows downward, so longer times are taken off the lower edge. At a scale of 50
      // ms, 25 ms lies 18 units up, and times over the scale stay at 36.
      return box.max.y - std::min(1.0f, milliseconds / scale) * 36 * s_;
    };
    kit::Text(draw_, text_font_, kSmall * s_, box.min + ImVec2(3, 1) * s_, kUnitColour,
              fmt::format("{} ms", scale));
    draw_->AddLine({box.min.x, height_of(milliseconds_)}, {box.max.x, height_of(milliseconds_)},
                   Rgb(0xFFFFFF, 40));
    for (int i = 0; i < count; ++i) {
      // The last time lies at the right edge. The spacing is that of a full 200 points, so fewer
      // of them leave the left side empty.
      draw_->PathLineTo(
          {box.max.x - (count - 1 - i) * box.width() / (kPoints - 1), height_of(times[i])});
    }
    draw_->PathStroke(kGood, ImDrawFlags_None, 1.5f * s_);
  }

  ImDrawList* const draw_ = ImGui::GetForegroundDrawList();
  ImFont* const label_font_ = OverlayFont(0);
  ImFont* const text_font_ = OverlayFont(1);
  const float s_;
  const double fps_;
  const double milliseconds_;
  float label_width_ = kFullLabelWidth;
  float y_ = kTop;
};

class PerfOverlay final : public qor::ui::ImGuiDialog {
 public:
  explicit PerfOverlay(qor::ui::ImGuiDrawer* drawer) : ImGuiDialog(drawer) {}

 private:
  void OnDraw(ImGuiIO& io) override {
    const Level level = CurrentLevel();
    // Comes before the early return, so that switching the level away from full also stops the
    // thread.
    sampler_.Want(level == Level::kFull);
    // Cleared first, so that a frame without a box doesn't keep the last one's edge.
    g_perf_bottom = 0;
    double fps = 0, milliseconds = 0;
    if (level == Level::kOff || GameMenuOpen() || !FrameRateNow(fps, milliseconds)) return;
    Painter painter(io.DisplaySize.y, fps, milliseconds);
    g_perf_bottom =
        level == Level::kFps ? painter.DrawFpsOnly() : painter.DrawFull(sampler_.sample());
  }

  MetricsSampler sampler_;
};

}  // namespace

void CreatePerfOverlay(qor::ui::ImGuiDrawer* drawer) {
  drawer->EmplaceDialog<PerfOverlay>();
  qor::ui::RegisterBind("bind_vn_metrics", "F2", "Switch performance metrics", StepLevel);
}

// Code that runs before the overlay's draw in a frame still gets the edge from the draw before.
float PerfOverlayBottom() { return g_perf_bottom; }

}  // namespace varnok
