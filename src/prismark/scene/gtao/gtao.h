#pragma once

#include <array>
#include <cstdint>

#include "prismark/scene/gtao/gtao_settings.h"
#include "prismark/scene/screen_space/scene_geometry.h"

namespace prismark {

// Ground-truth ambient occlusion: darkens the opaque scene's creases and contacts, from its depth
// alone. Owned by the renderer core; renderer thread only.
class Gtao {
 public:
  using Inputs = SceneInputs;

  // How far the normals are blurred across a surface.
  struct Smoothing {
    float pixels;        // At most, at 1080 lines.
    float radius_share;  // Of the occlusion's radius.
    // Between two normals: up to the first they are blended fully, from the second not at all.
    float full_degrees, none_degrees;
  };

  static float RadiusInNearPlanes(int strength);
  static float FinalPower(int strength);
  static Smoothing SmoothingFor(int level);

  // False leaves the effect off for good.
  bool Initialize(gfx::RenderDevice* device);
  void Configure(const GtaoSettings& settings) { settings_ = settings; }
  // False leaves the picture as it was. Leaves no render target set.
  bool Apply(gfx::Context* context, const Inputs& inputs);
  // Lets go of the scene's targets, and of the history.
  void ForgetTargets();

  // Since the last call.
  uint32_t TakeApplies() { return monitor_.TakeApplies(); }
  uint64_t history_frames() const { return history_frames_; }

 private:
  struct HistoryKey {
    int32_t mode, strength, samples, normal_smoothing;
    uint32_t step;
    float radius, radius_scale, falloff, power, fade;
    gfx::Rect picture;
    float depth_min, depth_max;

    bool operator==(const HistoryKey&) const = default;
  };
  struct Passes {
    gfx::ComputePass smooth_across, smooth_down;
    std::array<gfx::ComputePass, 3> main;
    gfx::ComputePass denoise, denoise_last, output, temporal;
    gfx::FullScreenPass apply, show;
  };
  struct Images {
    gfx::Ref<gfx::Texture> term_a, term_b, edges, occlusion;
  };
  struct TemporalImages {
    gfx::Ref<gfx::Texture> spatial, depth, history, history_depth;
  };
  struct Frame;

  bool MakePasses();
  void ReleaseBindings();
  bool EnsureImages(const Frame& frame);
  bool EnsureTemporalImages(const Frame& frame);
  Frame Plan(const Inputs& inputs) const;
  bool WriteConstants(gfx::Context* context, const Frame& frame);
  bool SmoothNormals(gfx::Context* context, const Frame& frame);
  bool FindOcclusion(gfx::Context* context, const Frame& frame);
  bool Accumulate(gfx::Context* context, const Frame& frame);
  bool Composite(gfx::Context* context, const Frame& frame);
  void Log(const Frame& frame) const;

  bool ready_ = false;
  GtaoSettings settings_;
  screen_space::Workshop workshop_;
  screen_space::SceneGeometry geometry_;
  Passes passes_;
  Images images_;
  TemporalImages temporal_;
  screen_space::History<HistoryKey> history_;
  uint64_t history_frames_ = 0;
  screen_space::EffectMonitor monitor_{
      {"ambient occlusion", "native_ao_gpu_time", "Prismark GTAO time"}};
};

}  // namespace prismark
