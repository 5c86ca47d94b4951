#pragma once

#include <span>

#include "prismark/core/effects/layer_motion.h"
#include "prismark/core/effects/main_view.h"
#include "prismark/core/effects/night_look.h"
#include "prismark/core/effects/opaque_effects.h"
#include "prismark/core/effects/scene_antialiasing.h"
#include "prismark/core/effects/scope_steps.h"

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

  // The steps of a resolve. The first comes before the source's target is chosen, since the end of
  // the view changes which that is.
  void BeforeResolve(const ResolveCommand& command);
  void AtResolveSource(const ResolveCommand& command, const HostTarget& source);
  void AfterResolveCopy(const ResolveCommand& command, const HostTarget& source,
                        const ResolveCopy& copy);
  void OnSceneCopy(const ResolveCopy& copy);

  // The end of the main view; nothing while none is open.
  void UpscaleScene();
  void EndFrame(const PresentCommand& command);
  // Some render targets have been freed.
  void ForgetTargets() { opaque_.ForgetTargets(); }

  // Of the passes over the scene, but for the main view's own.
  void Report(uint32_t frame, uint32_t frames);
  MainView& main_view() { return main_view_; }
  ScopeSteps& scope() { return scope_; }

 private:
  void ApplyOpaqueEffects();

  RenderContext& render_;
  HostTargets& targets_;
  SceneAntialiasing antialiasing_{render_};
  MainView main_view_{render_, targets_, antialiasing_.upscaler()};
  OpaqueEffects opaque_{render_, main_view_};
  NightLook night_{render_};
  ScopeSteps scope_{render_};
  LayerMotion layer_motion_{render_};

  TerrainFrame terrain_;
  // As this frame's main view has left it.
  CoveredView view_depth_;
};

}  // namespace prismark
