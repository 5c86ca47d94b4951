#pragma once

#include <string>

#include "prismark/core/render_context.h"
#include "prismark/post/antialiasing.h"
#include "prismark/post/upscaler.h"

namespace prismark {

// What `prismark_antialiasing` chooses: a temporal upscaler for the main view, or a spatial pass
// over the scene's copy. Renderer thread only.
class SceneAntialiasing {
 public:
  explicit SceneAntialiasing(RenderContext& render) : render_(render) {}

  // Settles the context's modes.
  void Initialize();

  Upscaler& upscaler() { return upscaler_; }

  // `view` is that of the texture's first slice.
  void OnSceneCopy(gfx::Texture* texture, gfx::TextureView* view);
  void EndFrame();
  void Report(uint32_t frame, uint32_t frames);

 private:
  void StartUpscaler(const Upscaler::Choice& choice);
  void ChooseViews(const Upscaler::Choice& choice);
  void UseReducedScale();
  std::string Describe(const Upscaler::Choice& choice) const;
  void StartFrameGeneration();
  void StartSpatial();
  void FollowSetting();

  RenderContext& render_;
  Upscaler upscaler_;
  FrameGeneration frame_generation_;
  Antialiasing spatial_;
  // The setting as last seen, and whether a change of it is followed.
  std::string setting_;
  bool live_ = false;
  bool applied_this_frame_ = false;
};

}  // namespace prismark
