/*
 * Draws grass into the main view and then lights it with ambient occlusion and indirect light,
 * between the opaque draws and the end of the view. `Initialize` decides once whether the lighting
 * can run, and the grass is allowed only along with it. `Grow` comes before `Light` so that the
 * grass is in the colour and depth that the lighting reads. `MarkWater` follows much later, on the
 * finished scene. The passes share the render context's scene targets, and `Light` also uses the
 * camera vote of the main view.
 */
#include "prismark/core/effects/opaque_effects.h"

#include <algorithm>

#include "qor/logging/log.h"

namespace prismark {

void OpaqueEffects::Initialize() {
  const Profile& profile = render_.profile;
  // The effects run at the resolve named by `effects_caller`, and the view ends at the one named
  // by `upscale_resolve_caller`. Without both, or when the game marks its own views, everything
  // here stays off.
  if (profile.effects_caller == 0 || profile.upscale_resolve_caller == 0 ||
      profile.game_marks_views) {
    return;
  }
  gtao_on_ = gtao_.Initialize(render_.render_device());
  ssgi_on_ = ssgi_.Initialize(render_.render_device());
  SceneModes& modes = render_.modes;
  modes.lighting = gtao_on_ || ssgi_on_;
  grass_allowed_ = modes.lighting;
  // Modes are only switched on here, so what the antialiasing has already chosen is kept.
  if (modes.lighting) modes.auto_views = modes.camera_vote = true;
  const auto outcome = [](bool on) { return on ? "on" : "could not start"; };
  QOR_LOG_INFO("[prismark] ambient occlusion (GTAO, D132): {}", outcome(gtao_on_));
  QOR_LOG_INFO("[prismark] global illumination (SSGI, D133): {}", outcome(ssgi_on_));
}

bool OpaqueEffects::WantsTerrain() {
  if (!grass_allowed_ || !Grass::On() || !Grass::Grows()) return false;
  // An empty value means not tried yet. A failure is stored as false, so the setup is not repeated
  // for each draw that asks.
  if (!grass_ready_) grass_ready_ = grass_.Initialize(render_.render_device());
  return *grass_ready_;
}

void OpaqueEffects::Grow(const TerrainFrame& terrain) {
  // Asked again because the terrain may have been captured for the night's lamps alone.
  if (!WantsTerrain()) return;
  // The caller has checked that both scene targets exist.
  const HostTarget& color = *render_.scene.color;
  const HostTarget& depth = *render_.scene.depth;
  grass_.Apply(render_.context(), terrain, color.texture, color.target_view, depth.texture,
               depth.target_view, render_.device.frame());
  // Also a pass that fails may have set its own targets before.
  render_.ForgetDrawBindings();
}

void OpaqueEffects::MarkWater(gfx::Texture* finished) {
  // This never sets the grass up: a value that is still empty counts as false.
  if (grass_ready_.value_or(false) && Grass::On() && Grass::Grows()) {
    grass_.MarkWater(render_.context(), finished);
  }
}

void OpaqueEffects::Light() {
  GtaoSettings occlusion = GtaoSettings::FromCvars();
  SsgiSettings bounce = SsgiSettings::FromCvars();
  occlusion.upscaler_temporal = bounce.upscaler_temporal = render_.modes.temporal;
  const bool occludes = gtao_on_ && occlusion.mode > 0;
  const bool bounces = ssgi_on_ && bounce.mode > 0;
  if (!occludes && !bounces) return;
  const std::optional<SceneInputs> inputs = TakeInputs();
  if (!inputs) return;

  // Occlusion goes first, so the colour texture given to the bounce pass already has it.
  if (occludes) ApplyOcclusion(occlusion, *inputs);
  if (bounces) {
    ssgi_.Configure(bounce);
    ssgi_.Apply(render_.context(), {*inputs, render_.scene.color->texture, occludes});
  }
  // Also a pass that fails may have set its own targets before.
  render_.ForgetDrawBindings();
}

std::optional<SceneInputs> OpaqueEffects::TakeInputs() {
  GtaoProjection projection;
  DepthRange range;
  // Without a projection from the view's draws, depth cannot be turned into distance, and both
  // passes are skipped for this frame.
  if (!render_.draw->TakeProjection(projection, range)) return std::nullopt;
  const HostTarget& color = *render_.scene.color;
  SceneInputs inputs{.depth = render_.scene.depth->texture,
                     .color = color.target_view,
                     .width = render_.ViewWidth(color.scale),
                     .height = render_.ViewHeight(color.scale),
                     .projection = projection,
                     .depth_min = range.near_depth,
                     .depth_max = range.far_depth,
                     .scale_x = color.scale.x,
                     .scale_y = color.scale.y,
                     .frame = static_cast<int64_t>(render_.frame)};
  if (const MainView::Vote* vote = main_view_.VoteWithoutUpscaler()) {
    // This points into the main view's vote, so the inputs are for use at once and not for
    // keeping. Without a vote there is no reprojection.
    inputs.reprojection = &vote->camera;
    inputs.votes = vote->votes;
    inputs.voters = vote->offers;
  }
  return inputs;
}

// A projection that covers only a far slice of the world has a near plane that says nothing of the
// scene's scale, from which the automatic radius is taken.
bool OpaqueEffects::ApplyOcclusion(GtaoSettings settings, const SceneInputs& inputs) {
  const float nearest = inputs.NearestDepth();
  // A radius of 0 or less means automatic. With a near plane of 100, a nearest depth of 2 and a
  // `radius_scale` of 0.5, the factor is 0.5 * 2 = 1, so the radius becomes just
  // `RadiusInNearPlanes`. The settings are a copy, so the next frame starts from the flags again.
  if (settings.radius <= 0 && nearest < inputs.projection.near_plane()) {
    settings.radius = std::max(0.01f, settings.radius_scale) * nearest *
                      Gtao::RadiusInNearPlanes(settings.strength);
  }
  gtao_.Configure(settings);
  return gtao_.Apply(render_.context(), inputs);
}

void OpaqueEffects::ForgetTargets() {
  gtao_.ForgetTargets();
  ssgi_.ForgetTargets();
}

void OpaqueEffects::Report(uint32_t frame, uint32_t frames) {
  const uint32_t occlusions = gtao_.TakeApplies(), bounces = ssgi_.TakeApplies();
  if (gtao_on_) {
    QOR_LOG_INFO(
        "[prismark] renderer: frame {}: ambient occlusion (GTAO) applied {} times in {} frames",
        frame, occlusions, frames);
  }
  if (ssgi_on_) {
    QOR_LOG_INFO(
        "[prismark] renderer: frame {}: global illumination (SSGI) applied {} times in {} frames",
        frame, bounces, frames);
  }
}

}  // namespace prismark
