#pragma once

#include <cstdint>

#include "prismark/scene/screen_space/scene_geometry.h"
#include "prismark/scene/ssgi/ssgi_settings.h"

namespace prismark {

// Screen-space indirect lighting: adds one bounce of the lit scene's own light, gathered with a
// visibility bitmask. Owned by the renderer core; renderer thread only.
class Ssgi {
 public:
  struct Inputs : SceneInputs {
    gfx::Texture* color_texture = nullptr;  // Null: that of the view `color`.
    bool occlusion_on = false;              // Ambient occlusion has darkened this frame.
  };

  // What a quality stands for.
  struct Level {
    int32_t slices, steps, blur_passes;
    bool half;
    float radius;
  };

  static Level LevelFor(int quality);
  // 0: no limit.
  static float DistanceMetres(int level);

  // False leaves the effect off for good.
  bool Initialize(gfx::RenderDevice* device);
  void Configure(const SsgiSettings& settings) { settings_ = settings; }
  // False leaves the picture as it was. Leaves no render target set.
  bool Apply(gfx::Context* context, const Inputs& inputs);
  // Lets go of the scene's targets, and of the history.
  void ForgetTargets();

  // Since the last call.
  uint32_t TakeApplies() { return monitor_.TakeApplies(); }
  uint64_t history_frames() const { return history_frames_; }

 private:
  struct HistoryKey {
    int32_t quality, distance;
    uint32_t step;
    float radius, thickness, gamma, sunlit;
    gfx::Rect picture;
    float depth_min, depth_max;

    bool operator==(const HistoryKey&) const = default;
  };
  struct Passes {
    gfx::ComputePass radiance, gather, temporal, denoise;
    gfx::FullScreenPass composite;
  };
  struct Images {
    screen_space::Pyramid radiance;
    // These two change places with each pass.
    gfx::Ref<gfx::Texture> light, spare;
    gfx::Ref<gfx::Texture> history, history_depth;
  };
  struct Frame;
  struct Constants;

  bool MakePasses();
  void ReleaseBindings();
  bool EnsureImages(const screen_space::WorkingArea& area);
  bool EnsureCopy(const gfx::Texture& color);
  Frame Plan(const Inputs& inputs) const;
  // The last frame's projection when its light is blended in, else null.
  const GtaoProjection* HistoryFor(const Frame& frame) const;
  Constants ConstantsFor(const Frame& frame) const;
  bool Gather(gfx::Context* context, const Frame& frame);
  bool Accumulate(gfx::Context* context, const Frame& frame);
  bool Denoise(gfx::Context* context, const Frame& frame, Constants constants);
  // Runs a pass that replaces the light, and may read it and the stored depth beside `inputs`.
  bool WriteLight(gfx::Context* context, const Frame& frame, gfx::ComputePass& pass,
                  gfx::PassInputs inputs);
  bool Composite(gfx::Context* context, const Frame& frame);
  void Log(const Frame& frame) const;

  bool ready_ = false;
  SsgiSettings settings_;
  screen_space::Workshop workshop_;
  screen_space::SceneGeometry geometry_;
  Passes passes_;
  Images images_;
  gfx::Ref<gfx::Texture> scene_copy_;
  screen_space::History<HistoryKey> history_;
  uint64_t history_frames_ = 0;
  screen_space::EffectMonitor monitor_{
      {"global illumination", "native_gi_gpu_time", "Prismark GI time"}};
};

}  // namespace prismark
