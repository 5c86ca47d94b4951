#pragma once

#include <functional>
#include <memory>

#include "prismark/core/renderer_time.h"
#include "prismark/device/blitter.h"
#include "prismark/device/device.h"
#include "prismark/device/occlusion_queries.h"
#include "prismark/device/render_targets.h"
#include "prismark/device/resolved_textures.h"
#include "prismark/draw/draw_path.h"
#include "prismark/profile/profile.h"
#include "qor/graphics/guest/register_file.h"

namespace prismark {

// The points of a frame at which the renderer adds to the game's picture, in the order in which a
// frame reaches them.
enum class EffectPoint {
  // At the effects resolve: grass, ambient occlusion, indirect lighting.
  kOpaqueEffects,
  // Upscaling and motion blur.
  kViewEnd,
  // Spatial antialiasing, the grass's water picture.
  kSceneCopy,
  // The first output-sized draw after the scene's copy.
  kNightLook,
  kPresent,
  kFrameEnd,
};

// How the main 3D view is treated. Settled while the renderer starts.
struct SceneModes {
  bool temporal = false;
  // The view is drawn below the render scale, for the temporal upscaler to enlarge.
  bool reduced = false;
  bool frame_generation = false;
  bool object_motion = false;
  bool camera_vote = false;
  // The view is found from the draws, and ends at the profile's upscale resolve.
  bool auto_views = false;
  // Ambient occlusion or indirect lighting has started.
  bool lighting = false;
};

// How far the frame has come.
struct SceneState {
  bool view_open = false;
  bool view_ended = false;
  // What the open view draws into.
  HostTarget* color = nullptr;
  HostTarget* depth = nullptr;
  GuestSurface color_surface;
  bool opaque_effects_done = false;

  // With automatic views, a frame is expected to have a view when the last one had.
  bool auto_view_done = false;
  bool auto_view_expected = false;
  bool runs_reduced = false;

  void SetViewOpen(bool open) {
    view_open = open;
    color = depth = nullptr;
  }
};

// What all parts of the renderer core work with. Renderer thread only, once that runs.
struct RenderContext {
  explicit RenderContext(const Profile& profile) : profile(profile) {}

  gfx::RenderDevice* render_device() const { return device.render_device(); }
  gfx::Context* context() const { return device.context(); }

  bool IsOutputSize(uint32_t width, uint32_t height) const {
    return width == profile.output_width && height == profile.output_height;
  }
  bool IsOutputSized(const GuestSurface& surface) const {
    return surface.address != 0 && IsOutputSize(surface.width, surface.height);
  }
  bool IsOutputSized(const HostTarget* target) const {
    return target && IsOutputSize(target->guest_width, target->guest_height);
  }
  // The game's picture in host pixels.
  uint32_t ViewWidth(const RenderScale& at) const { return at.HostWidth(profile.output_width); }
  uint32_t ViewHeight(const RenderScale& at) const { return at.HostHeight(profile.output_height); }

  bool draws_reduced() const { return modes.reduced && (scene.view_open || scene.runs_reduced); }
  double aspect_factor() const { return double{targets.scale().x} / targets.scale().y; }

  // Every write to a host target is stamped, so that the later of two over one memory is known.
  void Stamp(HostTarget& target) { target.write_serial = ++target_writes; }
  // A pass other than the draw path's sets its own targets and resources on the context, so what
  // the last draw committed is bound no longer.
  void ForgetDrawBindings() const {
    if (draw) draw->ForgetBindings();
  }
  // A write to a target by such a pass.
  void StampPassWrite(HostTarget& target) {
    Stamp(target);
    ForgetDrawBindings();
  }
  void Reached(EffectPoint point) const {
    if (effect_points) effect_points(point);
  }

  const Profile& profile;
  Device device;
  Blitter blitter;
  RenderTargets targets;
  ResolvedTextures resolved;
  OcclusionQueries queries;
  qor::graphics::RegisterFile registers;
  // Made by the first draw; null for good if that failed.
  std::unique_ptr<DrawPath> draw;

  SceneModes modes;
  SceneState scene;
  FrameTimes times;
  uint64_t target_writes = 0;
  // Present commands executed. The device's own count may move in mid-frame, when a frame that has
  // waited for its swap is shown.
  uint64_t frame = 0;
  // Told of each effect point as it is reached; for following a frame's order from outside.
  std::function<void(EffectPoint)> effect_points;
};

}  // namespace prismark
