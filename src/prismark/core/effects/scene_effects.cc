/*
 * Passes each draw and resolve of the game on to the effects that hang on it, and keeps what they
 * share. A depth resolve by the effects caller starts the opaque effects, and a colour resolve by
 * the upscale caller ends the main view. `terrain_` fills during the view's opaque draws and is
 * used up at the effects resolve. `view_depth_` is set at the end of the view and serves the night
 * look and the scope until `EndFrame`.
 */
#include "prismark/core/effects/scene_effects.h"

namespace prismark {

void SceneEffects::Initialize() {
  antialiasing_.Initialize();
  opaque_.Initialize();
}

void SceneEffects::PrepareDraw(DrawSettings& settings) {
  main_view_.PrepareDraw(settings);
  // The draw that turns out to begin the view belongs to it.
  const bool in_view = render_.scene.view_open || settings.watch_view_start;
  // Terrain and projections are of use only until the opaque effects have run, so later draws do
  // not collect them.
  const bool opaque = in_view && !render_.scene.opaque_effects_done;
  settings.collect_projections = opaque && render_.modes.lighting;
  // When lamps already want the terrain, the grass is not asked here, and its first setup then
  // happens in `Grow`.
  const bool wants_terrain = night_.HasLampsToPlace() || opaque_.WantsTerrain();
  settings.terrain = opaque && wants_terrain ? &terrain_ : nullptr;
  night_.WatchModels(settings.night_models, in_view);
}

void SceneEffects::AfterDraw(const DrawCommand& command, std::span<const GuestCopy> copies,
                             const SurfaceTargets& targets) {
  HostTarget* color = targets.front();
  if (render_.IsOutputSized(color)) night_.AfterDraw(*color, view_depth_);
  scope_.AfterDraw(color, view_depth_);
  layer_motion_.AfterDraw(command, copies, color);
  main_view_.AfterDraw(command, targets);
}

void SceneEffects::BeforeResolve(const ResolveCommand& command) {
  SceneState& scene = render_.scene;
  const SceneModes& modes = render_.modes;
  if (!scene.view_open || !render_.IsOutputSized(targets_.AsDrawn(command.source))) return;
  if (command.source.depth) {
    // The exchange stands last, so the effects count as done only when lighting is on and the
    // caller matches. A second resolve by that caller does not run them again.
    if (modes.lighting && command.caller == render_.profile.effects_caller &&
        !std::exchange(scene.opaque_effects_done, true)) {
      ApplyOpaqueEffects();
    }
  } else if (modes.auto_views && command.caller == render_.profile.upscale_resolve_caller) {
    UpscaleScene();
    scene.auto_view_done = true;
    scene.runs_reduced = false;
  }
}

void SceneEffects::ApplyOpaqueEffects() {
  // The frame is already marked as done, so a missing target means no effects until the next view.
  if (!render_.scene.color || !render_.scene.depth) return;
  const RendererTime time(render_.times, &FrameTimes::effects);
  render_.Reached(EffectPoint::kOpaqueEffects);
  opaque_.Grow(terrain_);
  night_.TakeCamera(terrain_);
  // Both the grass and the night camera read the terrain, so it is emptied after them. The
  // lighting follows the grass, which it has to cover.
  terrain_.Reset();
  opaque_.Light();
}

void SceneEffects::AtResolveSource(const ResolveCommand& command, const HostTarget& source) {
  scope_.research().AtResolveSource(command, source);
  if (!source.depth || command.caller != render_.profile.effects_caller) return;
  // With the lighting off `ApplyOpaqueEffects` does not run, and the camera is taken here instead.
  night_.TakeCamera(terrain_);
  if (render_.IsOutputSized(&source)) night_.CopyWorldDepth(source);
}

void SceneEffects::AfterResolveCopy(const ResolveCommand& command, const HostTarget& source,
                                    const ResolveCopy& copy) {
  scope_.research().AfterResolve(command, copy);
  night_.OnResolve(command, source, copy);
}

void SceneEffects::OnSceneCopy(const ResolveCopy& copy) {
  const RendererTime time(render_.times, &FrameTimes::effects);
  render_.Reached(EffectPoint::kSceneCopy);
  antialiasing_.OnSceneCopy(copy.texture->texture, copy.slice_view);
  // Comes after the antialiasing, so that the grass gets the finished picture.
  opaque_.MarkWater(copy.texture->texture);
  night_.OnSceneCopy();
  scope_.OnSceneCopy();
}

void SceneEffects::UpscaleScene() {
  SceneState& scene = render_.scene;
  if (!scene.view_open) return;
  const RendererTime time(render_.times, &FrameTimes::effects);
  render_.Reached(EffectPoint::kViewEnd);
  main_view_.End();
  // Noted before the view is closed, while the scene's depth is still that of this view.
  if (scene.depth) view_depth_ = CoveredView::Of(render_, *scene.depth);
  scene.SetViewOpen(false);
}

void SceneEffects::EndFrame(const PresentCommand& command) {
  // Reads the upscaler's view before `antialiasing_.EndFrame` moves the upscaler on to the next
  // frame.
  layer_motion_.EndFrame(antialiasing_.upscaler().frame_generation_view());
  main_view_.EndFrame();
  terrain_.Reset();
  // Emptied so that a frame without a main view does not use the depth of an earlier one.
  view_depth_ = {};
  scope_.EndFrame(command);
  night_.EndFrame();
  antialiasing_.EndFrame();
}

void SceneEffects::Report(uint32_t frame, uint32_t frames) {
  antialiasing_.Report(frame, frames);
  scope_.Report(frame, frames);
  night_.Report(frame, frames);
  opaque_.Report(frame, frames);
}

}  // namespace prismark
