#include "prismark/core/effects/scene_effects.h"

namespace prismark {

void SceneEffects::Initialize() { antialiasing_.Initialize(); }

void SceneEffects::PrepareDraw(DrawSettings& settings) { main_view_.PrepareDraw(settings); }

void SceneEffects::AfterDraw(const DrawCommand& command, std::span<const GuestCopy> copies,
                             const SurfaceTargets& targets) {
  layer_motion_.AfterDraw(command, copies, targets.front());
  main_view_.AfterDraw(command, targets);
}

void SceneEffects::BeforeResolve(const ResolveCommand& command) {
  SceneState& scene = render_.scene;
  if (!scene.view_open || !render_.IsOutputSized(targets_.AsDrawn(command.source))) return;
  if (render_.modes.auto_views && !command.source.depth &&
      command.caller == render_.profile.upscale_resolve_caller) {
    UpscaleScene();
    scene.auto_view_done = true;
    scene.runs_reduced = false;
  }
}

void SceneEffects::OnSceneCopy(const ResolveCopy& copy) {
  const RendererTime time(render_.times, &FrameTimes::effects);
  antialiasing_.OnSceneCopy(copy.texture->texture, copy.slice_view);
}

void SceneEffects::UpscaleScene() {
  if (!render_.scene.view_open) return;
  const RendererTime time(render_.times, &FrameTimes::effects);
  main_view_.End();
  render_.scene.SetViewOpen(false);
}

void SceneEffects::EndFrame() {
  layer_motion_.EndFrame(antialiasing_.upscaler().frame_generation_view());
  main_view_.EndFrame();
  antialiasing_.EndFrame();
}

void SceneEffects::Report(uint32_t frame, uint32_t frames) { antialiasing_.Report(frame, frames); }

}  // namespace prismark
