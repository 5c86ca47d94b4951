/*
 * Turns a frame's SceneInputs into what a screen-space effect needs on the CPU: a verdict on the
 * view, a working size, shader constants and a noise index. CheckView belongs first, since the
 * later arithmetic divides by the picture's size and the projection's factors. WorkingArea then
 * feeds ViewConstantsFor, and Accumulation supplies its noise index. EffectMonitor stands apart
 * and keeps an effect's timing, counts and one warning.
 */
#include "prismark/scene/screen_space/screen_space.h"

#include <algorithm>
#include <cmath>

#include "qor/base/bits.h"
#include "qor/logging/log.h"

namespace prismark::screen_space {
namespace {

constexpr uint32_t kBlockSize = 2 * kGroupSize;
constexpr int64_t kNoisePatterns = 64;
constexpr float kSkyDeviceDepth = 0.999999f;

bool Holds(const gfx::Texture& target, const SceneInputs& in) {
  // The signs are tested first, so a negative origin is turned down before any range arithmetic.
  return in.x >= 0 && in.y >= 0 && qor::RangeFits(in.x, in.width, target.width()) &&
         qor::RangeFits(in.y, in.height, target.height());
}

}  // namespace

// Reads through `in.depth`, so the caller must have ruled out a null depth target. A negative
// range passes, as a reversed viewport is allowed; SkyTest and DepthUnpack handle its sign.
const char* CheckView(const SceneInputs& in, const gfx::Texture& color, uint32_t least_size) {
  if (std::min(in.width, in.height) < least_size || !Holds(*in.depth, in) || !Holds(color, in)) {
    return "the picture is not inside the depth and colour targets";
  }
  if (!in.projection.valid()) return "no camera";
  if (in.range() == 0 || !std::isfinite(in.range())) return "the viewport's depth range is empty";
  return nullptr;
}

WorkingResolution ParseResolution(std::string_view text) {
  if (text == "full") return WorkingResolution::kFull;
  return text == "half" ? WorkingResolution::kHalf : WorkingResolution::kAuto;
}

const char* ResolutionName(WorkingResolution resolution) {
  if (resolution == WorkingResolution::kFull) return "full";
  return resolution == WorkingResolution::kHalf ? "half" : "auto";
}

// Rounds up twice, so no edge pixel is lost. A 1919 x 1080 picture at half gives 960 x 540, padded
// to 960 x 544.
WorkingArea::WorkingArea(const SceneInputs& in, WorkingResolution resolution, bool half_when_auto) {
  const bool half = resolution == WorkingResolution::kAuto ? half_when_auto
                                                           : resolution == WorkingResolution::kHalf;
  step = half ? 2 : 1;
  width = qor::DivRoundUp(in.width, step);
  height = qor::DivRoundUp(in.height, step);
  padded_width = qor::AlignUp(width, kBlockSize);
  padded_height = qor::AlignUp(height, kBlockSize);
}

ViewConstants ViewConstantsFor(const SceneInputs& in, const WorkingArea& area, float effect_radius,
                               int32_t noise_index) {
  const GtaoProjection& camera = in.projection;
  const auto step = static_cast<float>(area.step);
  const auto width = static_cast<float>(in.width), height = static_cast<float>(in.height);
  const Vec2 padded{static_cast<float>(area.padded_width), static_cast<float>(area.padded_height)};
  // The view-space step from one working pixel to the next at depth 1. It is negative in y because
  // rows run down while view y runs up. It divides by the picture's size, not the padded one, so
  // padding does not stretch the view. With step 2, the first working pixel lands at -1 - 1 /
  // width + 2 / width = -1 + 1 / width, the centre of picture pixel 0.
  const Vec2 per_pixel{2 * step / (width * camera.px), -2 * step / (height * camera.py)};
  return {
      .viewport_size = {area.padded_width, area.padded_height},
      .viewport_pixel_size = {1 / padded[0], 1 / padded[1]},
      .depth_unpack = DepthUnpack(in, camera),
      .camera_tan_half_fov = {1 / camera.px, 1 / camera.py},
      .ndc_to_view_mul = {per_pixel[0] * padded[0], per_pixel[1] * padded[1]},
      // A working pixel's centre is that of the first picture pixel of its block.
      .ndc_to_view_add = {(-1 + (1 - step) / width - camera.cx) / camera.px,
                          (1 - (1 - step) / height - camera.cy) / camera.py},
      .ndc_to_view_mul_x_pixel_size = per_pixel,
      .effect_radius = effect_radius,
      .noise_index = noise_index,
      .source_rect = {in.x, in.y, static_cast<int32_t>(in.width), static_cast<int32_t>(in.height)},
      .working_size = {area.width, area.height, area.padded_width, area.padded_height}};
}

// Device depth d gives view depth offset / (d - scale). Putting d = (stored - depth_min) / range
// into that and multiplying through by -range gives these two terms.
Vec2 DepthUnpack(const SceneInputs& in, const GtaoProjection& projection) {
  return {-projection.depth_offset * in.range(),
          projection.depth_scale * in.range() + in.depth_min};
}

// A negative range flips the comparison, so both sides are negated. From 0 to 1 the sky is stored
// >= 0.999999; from 1 to 0 the test is -stored >= -0.000001, which is stored <= 0.000001.
Vec2 SkyTest(const SceneInputs& in) {
  const float sign = in.range() > 0 ? 1 : -1;
  return {sign, sign * (in.depth_min + kSkyDeviceDepth * in.range())};
}

std::array<float, 16> ReprojectionRows(const Mat4d& reprojection) {
  std::array<float, 16> rows;
  std::ranges::copy(reprojection, rows.begin());
  return rows;
}

// `reprojects` reads `local`, so `local` must stay declared before it in the struct.
Accumulation::Accumulation(const SceneInputs& in, bool temporal, bool upscaler_temporal,
                           uint32_t least_votes)
    : local(temporal && !upscaler_temporal),
      reprojects(local && in.TrustsReprojection(least_votes)) {
  name = upscaler_temporal ? "the upscaler's history" : local ? "local history" : "no history";
  // Local history that cannot reproject keeps the noise still, as does an unknown frame of -1.
  // Otherwise it repeats every 64 frames: frame 130 uses pattern 2.
  const bool moves = (upscaler_temporal || reprojects) && in.frame >= 0;
  noise_index = moves ? static_cast<int32_t>(in.frame % kNoisePatterns) : 0;
}

void EffectMonitor::TimerBegin(gfx::Context* context) {
  // Leaving here also keeps the warning below from repeating once the timer is unavailable.
  if (timer_.unavailable()) return;
  timer_.Begin(context);
  if (!context->device()->features().duration_queries) {
    QOR_LOG_WARN("[prismark] {}: the device has no duration queries", names_.timing_flag);
  }
}

void EffectMonitor::TimerEnd(gfx::Context* context) {
  timer_.End(context);
  // Most frames may bring no report, and then nothing is logged.
  if (const auto report = timer_.TakeReport()) {
    QOR_LOG_INFO(
        "[prismark] {} GPU time: {:.3f} ms a frame on average over {} frames (the longest {:.3f} "
        "ms; {} not read in time)",
        names_.effect, report->average_ms(), report->measured, report->longest_ms, report->missed);
  }
}

bool EffectMonitor::Refuse(std::string_view reason) {
  // One flag serves every reason, so a different reason later on stays silent too.
  if (!std::exchange(warned_, true)) {
    QOR_LOG_WARN("[prismark] {}: {}: none this frame (logged once)", names_.effect, reason);
  }
  return false;
}

bool EffectMonitor::CountApply() {
  ++recent_applies_;
  // The old count is tested, so the first apply is logged and then the 1801st. TakeApplies resets
  // only the other counter and does not disturb this rhythm.
  return applies_++ % kAppliesBetweenLogs == 0;
}

}  // namespace prismark::screen_space
