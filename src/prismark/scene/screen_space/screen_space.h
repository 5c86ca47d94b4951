// What ambient occlusion and indirect lighting have in common on the CPU's side.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "prismark/gfx/gpu_timer.h"
#include "prismark/scene/screen_space/scene_inputs.h"

namespace prismark::screen_space {

using Vec2 = std::array<float, 2>;
using Vec4 = std::array<float, 4>;

constexpr uint32_t kGroupSize = 8;
constexpr uint32_t kLevels = 5;
constexpr float kDefaultFalloffRange = 0.615f;
constexpr uint64_t kAppliesBetweenLogs = 1800;

// Why a frame goes without the effect.
constexpr const char* kNoTargets = "no depth or colour target";
constexpr const char* kNoDepthView = "the depth target has no shader resource view";
constexpr const char* kNoImages = "its images could not be created";
constexpr const char* kPassFailed =
    "a pass could not be bound or the colour format has no pipeline";

// What is wrong with the picture's place, the camera or the depth range; null when nothing is.
const char* CheckView(const SceneInputs& in, const gfx::Texture& color, uint32_t least_size);

// "full" and "half" are exact; all else is automatic.
WorkingResolution ParseResolution(std::string_view text);
const char* ResolutionName(WorkingResolution resolution);

// The pixels on which an effect works: every `step`th of the picture, padded to whole 16 x 16
// blocks.
struct WorkingArea {
  WorkingArea(const SceneInputs& in, WorkingResolution resolution, bool half_when_auto);

  const char* name() const { return step == 1 ? "full" : "half"; }
  uint32_t groups_x() const { return padded_width / kGroupSize; }
  uint32_t groups_y() const { return padded_height / kGroupSize; }

  uint32_t step;
  uint32_t width, height;
  uint32_t padded_width, padded_height;
};

// The head of both effects' constant blocks, as shaders/view_constants.glsl declares it.
struct ViewConstants {
  std::array<uint32_t, 2> viewport_size{};
  Vec2 viewport_pixel_size{};
  Vec2 depth_unpack{};
  Vec2 camera_tan_half_fov{};
  Vec2 ndc_to_view_mul{};
  Vec2 ndc_to_view_add{};
  Vec2 ndc_to_view_mul_x_pixel_size{};
  float effect_radius = 0;
  float effect_falloff_range = kDefaultFalloffRange;
  float radius_multiplier = 1.457f;
  float padding = 0;
  float final_value_power = 2.2f;
  float denoise_blur_beta = 1.2f;
  float sample_distribution_power = 2;
  float thin_occluder_compensation = 0;
  float depth_mip_sampling_offset = 3.3f;
  int32_t noise_index = 0;
  std::array<int32_t, 4> source_rect{};
  std::array<uint32_t, 4> working_size{};
};
static_assert(sizeof(ViewConstants) == 128);

ViewConstants ViewConstantsFor(const SceneInputs& in, const WorkingArea& area, float effect_radius,
                               int32_t noise_index);
// View depth = first / (second - stored depth).
Vec2 DepthUnpack(const SceneInputs& in, const GtaoProjection& projection);
// The sky is where first * stored depth >= second.
Vec2 SkyTest(const SceneInputs& in);
std::array<float, 16> ReprojectionRows(const Mat4d& reprojection);

// Who smooths an effect's noise over the frames.
struct Accumulation {
  Accumulation(const SceneInputs& in, bool temporal, bool upscaler_temporal, uint32_t least_votes);

  const char* name;
  bool local;       // The effect itself.
  bool reprojects;  // It also knows where the pixels were.
  // Stands still unless somebody averages the frames.
  int32_t noise_index;
};

// Of which frame an effect's history images are, and under which settings they were made.
template <typename Key>
class History {
 public:
  void Store(const SceneInputs& in, const Key& key) { last_ = Last{in.frame, key, in.projection}; }
  void Drop() { last_.reset(); }
  // The last frame's projection when this frame can build on it, else null.
  const GtaoProjection* Before(const SceneInputs& in, const Key& key) const {
    const bool fits = last_ && last_->frame >= 0 && in.frame == last_->frame + 1;
    return fits && key == last_->key ? &last_->projection : nullptr;
  }

 private:
  struct Last {
    int64_t frame;
    Key key;
    GtaoProjection projection;
  };

  std::optional<Last> last_;
};

// An effect's GPU time, counts and warnings.
class EffectMonitor {
 public:
  struct Names {
    std::string_view effect, timing_flag, query;
  };

  explicit EffectMonitor(const Names& names) : names_(names), timer_(std::string(names.query)) {}

  void TimerBegin(gfx::Context* context);
  // Does nothing without a `TimerBegin`.
  void TimerEnd(gfx::Context* context);
  // Warns of the first refused frame only. Always false.
  bool Refuse(std::string_view reason);
  // True for the applies that are logged.
  bool CountApply();
  uint32_t TakeApplies() { return std::exchange(recent_applies_, 0); }

 private:
  Names names_;
  gfx::GpuTimer timer_;
  bool warned_ = false;
  uint64_t applies_ = 0;
  uint32_t recent_applies_ = 0;
};

}  // namespace prismark::screen_space
