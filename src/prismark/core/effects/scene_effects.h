#pragma once

#include <span>

#include "prismark/core/effects/layer_motion.h"
#include "prismark/core/effects/main_view.h"
#include "prismark/core/effects/scene_antialiasing.h"
#include "prismark/core/resolver.h"

namespace prismark {

// Finds the points of a frame at which the renderer adds to the game's picture, and runs what
// belongs to each:
//   the effects resolve       grass, ambient occlusion, indirect lighting
//   the end of the main view  temporal upscaling, motion blur
//   the scene's copy          spatial antialiasing, the grass's water picture
//   the composite after it    the night look, the scope's remembered picture
//   the scope's mask          the scope picture
// Renderer thread only.
class SceneEffects {
 public:
  SceneEffects(RenderContext& render, HostTargets& targets) : render_(render), targets_(targets) {}

  void Initialize();

  void PrepareDraw(DrawSettings& settings);
  void AfterDraw(const DrawCommand& command, std::span<const GuestCopy> copies,
                 const SurfaceTargets& targets);

  // Before the source's target is chosen, since the end of the view changes which that is.
  void BeforeResolve(const ResolveCommand& command);
  void OnSceneCopy(const ResolveCopy& copy);

  // The end of the main view; nothing while none is open.
  void UpscaleScene();
  // At the present.
  void EndFrame();

  // Of the passes over the scene, but for the main view's own.
  void Report(uint32_t frame, uint32_t frames);
  MainView& main_view() { return main_view_; }

 private:
  RenderContext& render_;
  HostTargets& targets_;
  SceneAntialiasing antialiasing_{render_};
  MainView main_view_{render_, targets_, antialiasing_.upscaler()};
  LayerMotion layer_motion_{render_};
};

}  // namespace prismark
