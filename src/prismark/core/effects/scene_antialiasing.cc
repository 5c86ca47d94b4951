/*
 * Turns one setting into either a temporal upscaler or a spatial pass over the scene's copy, and
 * keeps the spatial one in step with the setting while the game runs. `Initialize` works in a
 * fixed order: the upscaler settles `modes.temporal`, frame generation needs it, and the spatial
 * pass starts with what is left in `setting_`. After that, `OnSceneCopy` does the work of each
 * frame and `EndFrame` readies the next.
 */
#include "prismark/core/effects/scene_antialiasing.h"

#include <algorithm>

#include "prismark/core/flags/flags.h"
#include "qor/logging/log.h"

namespace prismark {
namespace {

// These take effect at the next start only.
bool NamesUpscaler(std::string_view setting) {
  constexpr std::array<std::string_view, 4> kFamilies{"dlss", "fsr", "xess", "taa"};
  // The families match by their start, so a suffix for quality or version does not matter. "dlaa"
  // starts with none of them and is compared whole.
  return setting == "dlaa" ||
         std::ranges::any_of(kFamilies, [&](auto family) { return setting.starts_with(family); });
}

const char* MotionText(const SceneModes& modes) {
  if (!modes.temporal) return "";
  return modes.object_motion ? ", with the motion of objects that move on their own"
                             : ", with the camera's motion only";
}

const char* ViewsText(const SceneModes& modes) {
  // Tested first because views found from the draws bring the camera vote with them, so both modes
  // are then on.
  if (modes.auto_views) {
    return "; the main 3D view and the camera's motion found from the draws (D118, D119)";
  }
  return modes.camera_vote ? "; the camera's motion from a vote of the main view's draws (D118)"
                           : "";
}

void TakeSharpness() {
  Upscaler::sharpness = static_cast<float>(FLAGS_prismark_upscaler_sharpness.Get());
}

}  // namespace

void SceneAntialiasing::Initialize() {
  setting_ = FLAGS_prismark_antialiasing.Get();
  // A setting that names no upscaler gives no choice, and `setting_` goes on to `StartSpatial` as
  // it is.
  if (const auto choice = Upscaler::ParseChoice(setting_)) {
    StartUpscaler(*choice);
    // The spatial pass is off while the upscaler runs, since one of them is enough, and SMAA steps
    // in when the upscaler could not start.
    setting_ = render_.modes.temporal ? "off" : "smaa";
    QOR_LOG_INFO("[prismark] antialiasing: {}{}{}", Describe(*choice), MotionText(render_.modes),
                 ViewsText(render_.modes));
  }
  if (FLAGS_prismark_frame_generation.Get()) StartFrameGeneration();
  StartSpatial();
}

void SceneAntialiasing::StartUpscaler(const Upscaler::Choice& choice) {
  upscaler_.set_frame_generation(FLAGS_prismark_frame_generation.Get());
  Upscaler::fsr_generation = choice.fsr_generation;
  TakeSharpness();
  SceneModes& modes = render_.modes;
  const RenderScale& scale = render_.targets.scale();
  modes.temporal = upscaler_.Initialize(render_.render_device(), render_.ViewWidth(scale),
                                        render_.ViewHeight(scale), choice.mode, choice.provider);
  if (modes.temporal) ChooseViews(choice);
  // Tested again because `ChooseViews` can take the temporal mode back.
  if (!modes.temporal) return;
  modes.object_motion = FLAGS_prismark_object_motion.Get();
  // Automatic views need the vote, even when its own flag is off.
  modes.camera_vote = FLAGS_prismark_camera_vote.Get() || modes.auto_views;
  // A difference in either direction counts. At equal sizes the view keeps the normal scale.
  modes.reduced = upscaler_.render_width() != upscaler_.output_width() ||
                  upscaler_.render_height() != upscaler_.output_height();
  if (modes.reduced) UseReducedScale();
}

void SceneAntialiasing::ChooseViews(const Upscaler::Choice& choice) {
  const Profile& profile = render_.profile;
  // Returning here leaves `auto_views` off, so the view's bounds are left to the game's marks. A
  // game that has such marks uses them unless the flag asks for "auto".
  if (FLAGS_prismark_views.Is("hooks")) return;
  if (profile.game_marks_views && !FLAGS_prismark_views.Is("auto")) return;
  if (profile.upscale_resolve_caller != 0) {
    render_.modes.auto_views = true;
    return;
  }
  QOR_LOG_WARN(
      "[prismark] {}: the game marks no views and its profile names no upscale point (D119): SMAA "
      "instead",
      Upscaler::ModeName(choice.provider, choice.mode));
  // With no known end of the view there is no point at which to upscale. `Initialize` sees this
  // and falls back to SMAA.
  render_.modes.temporal = false;
}

void SceneAntialiasing::UseReducedScale() {
  // The scale is relative to the game's own output: a render width of 1920 for an output of 1280
  // gives 1.5. The factor 1.0f makes this a float division, as whole numbers would drop the
  // fraction.
  render_.targets.set_scale(RenderTargets::Kind::kReduced,
                            {1.0f * upscaler_.render_width() / render_.profile.output_width,
                             1.0f * upscaler_.render_height() / render_.profile.output_height});
}

// Reads the modes, so it is right only after `StartUpscaler` has settled them.
std::string SceneAntialiasing::Describe(const Upscaler::Choice& choice) const {
  const char* provider = Upscaler::ProviderName(choice.provider);
  if (!render_.modes.temporal) return fmt::format("{} not available, SMAA instead", provider);
  if (render_.modes.reduced) {
    const RenderScale& scale = render_.targets.scale(RenderTargets::Kind::kReduced);
    return fmt::format(
        "{} (experimental, D53): the 3D view drawn at {}x{} (scale {:.3f}x{:.3f}), upscaled to "
        "{}x{} by {}",
        upscaler_.Name(), upscaler_.render_width(), upscaler_.render_height(), scale.x, scale.y,
        upscaler_.output_width(), upscaler_.output_height(), provider);
  }
  if (choice.provider == Upscaler::Provider::kDlss) {
    return "DLAA (NVIDIA DLSS at the render resolution)";
  }
  return fmt::format("{0} at the render resolution", provider);
}

void SceneAntialiasing::StartFrameGeneration() {
  if (!render_.modes.temporal) {
    QOR_LOG_WARN(
        "[prismark] frame generation needs DLSS or FSR 3.1 on (their 3D view and motion vectors): "
        "off");
    return;
  }
  render_.modes.frame_generation = frame_generation_.Load(render_.render_device());
  // Vsync is forced only when frame generation has really loaded.
  render_.device.set_vsync_forced(render_.modes.frame_generation);
}

void SceneAntialiasing::StartSpatial() {
  const bool has_scene_resolve = render_.profile.scene_resolve_caller != 0;
  Antialiasing::Mode mode = Antialiasing::ParseMode(setting_);
  // The pass works on the scene's copy, so it cannot run for a profile that names no such resolve.
  if (mode != Antialiasing::Mode::kOff && !has_scene_resolve) {
    QOR_LOG_INFO("[prismark] antialiasing: off, the game's profile names no scene resolve");
    mode = Antialiasing::Mode::kOff;
  }
  spatial_.Initialize(render_.render_device(), mode);
  // A change of the setting is followed only where the spatial pass is in charge. A running
  // upscaler stays until the next start.
  live_ = !render_.modes.temporal && has_scene_resolve;
}

void SceneAntialiasing::OnSceneCopy(gfx::Texture* texture, gfx::TextureView* view) {
  // Taken again at each copy, so the sharpness can be changed during play.
  if (render_.modes.temporal) TakeSharpness();
  if (live_) FollowSetting();
  if (spatial_.mode() == Antialiasing::Mode::kOff) return;
  // The exchange marks the frame as done in either case. Profiles with `antialias_once` skip later
  // copies in the same frame, while others have each copy treated.
  if (std::exchange(applied_this_frame_, true) && render_.profile.antialias_once) return;
  spatial_.Apply(render_.context(), texture, view);
}

void SceneAntialiasing::FollowSetting() {
  if (FLAGS_prismark_antialiasing.Is(setting_)) return;
  setting_ = FLAGS_prismark_antialiasing.Get();
  // After a failed upscaler `setting_` is "smaa" while the flag still names the upscaler, so the
  // first copy sees a difference. The new text is stored, and this return keeps SMAA running.
  if (NamesUpscaler(setting_)) return;
  spatial_.Initialize(render_.render_device(), Antialiasing::ParseMode(setting_));
}

void SceneAntialiasing::EndFrame() {
  applied_this_frame_ = false;
  if (render_.modes.temporal) upscaler_.NextFrame();
}

void SceneAntialiasing::Report(uint32_t frame, uint32_t frames) {
  // Taken before the test, so that counts from before the pass was switched off do not reach a
  // later report.
  const Antialiasing::Counters counters = spatial_.TakeCounters();
  if (spatial_.mode() == Antialiasing::Mode::kOff) return;
  QOR_LOG_INFO(
      "[prismark] renderer: frame {}: antialiasing ({}) applied {} times in {} frames ({} sets of "
      "its image sized textures made, D141)",
      frame, Antialiasing::ModeName(spatial_.mode()), counters.applied, frames,
      counters.texture_sets_made);
}

}  // namespace prismark
