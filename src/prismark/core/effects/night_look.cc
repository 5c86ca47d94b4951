/*
 * Collects what the night pass needs while the game draws a frame, then draws the night look over
 * the composite. The camera, a copy of the world's depth and a copy of the glow layer gather in
 * `frame_` at different resolves, in that order. `OnSceneCopy` then marks the pass as owed, and
 * the next call of `AfterDraw` pays that debt, with or without lamps. Camera and world depth keep
 * their first value until `EndFrame` empties `frame_`, while the textures behind the copies are
 * kept for reuse.
 */
#include "prismark/core/effects/night_look.h"

#include <algorithm>

#include "prismark/core/flags/flags.h"
#include "qor/logging/log.h"

namespace prismark {
namespace {

bool NightOn() { return FLAGS_prismark_night.Get(); }
bool LampsOn() { return NightOn() && FLAGS_prismark_night_lamps.Get() > 0; }

// Read anew for each pass, so a changed flag shows from the next one. Each number is held to its
// range first: a brightness of 0 becomes 0.1, and a haze of 10 becomes 50.
NightSettings SettingsFromFlags() {
  const auto within = [](const qor::cvar::Flag<double>& flag, double least, double most) {
    return static_cast<float>(qor::cvar::Bounded(flag.Get(), least, most));
  };
  return {.brightness = within(FLAGS_prismark_night_brightness, 0.1, 4),
          .haze = within(FLAGS_prismark_night_haze, 50, 20000),
          .glow = within(FLAGS_prismark_night_glow, 0, 8),
          .lamps = within(FLAGS_prismark_night_lamps, 0, 8),
          .debug = FLAGS_prismark_night_debug.Get(),
          .sky = within(FLAGS_prismark_night_sky, 0, 4)};
}

void LogModel(const NightModelDraws::Draw& draw, const std::array<float, 3>& eye) {
  // The matrix is read row by row with the translation in the last column, so the position is
  // elements 3, 7 and 11, and the x axis is the column 0, 4, 8.
  const Mat4d& m = draw.world;
  QOR_LOG_INFO(
      "[prismark] night: a model with lamps ({} indices) at {:.2f} {:.2f} {:.2f}, its axes x "
      "{:.2f} {:.2f} {:.2f} y {:.2f} {:.2f} {:.2f} z {:.2f} {:.2f} {:.2f}; eye {:.1f} {:.1f} "
      "{:.1f} (D163)",
      draw.index_count, m[3], m[7], m[11], m[0], m[4], m[8], m[1], m[5], m[9], m[2], m[6], m[10],
      eye[0], eye[1], eye[2]);
}

}  // namespace

// `SceneEffects::PrepareDraw` has the terrain captured when this is true, even with no grass,
// because the lamps need the camera that comes with it.
bool NightLook::HasLampsToPlace() const {
  return LampsOn() && (AnyNightLamps() || !models_.keys().empty());
}

void NightLook::WatchModels(ModelLampWatch& watch, bool in_view) {
  // The span points into the key list of `models_`, which `NextFrame` may replace, so it is handed
  // out again for each draw. An empty span outside the main view keeps other draws from being
  // matched.
  watch.models = in_view && LampsOn() ? models_.keys() : std::span<const NightModelKey>();
  if (watch.report) return;
  // The callback holds the address of `models_`, so this object must stay in place for as long as
  // the watch may call it.
  watch.report = std::bind_front(&NightModelDraws::ReportNightModelDraw, &models_);
}

void NightLook::TakeCamera(const TerrainFrame& terrain) {
  // `SceneEffects` offers the terrain at two points of the effects resolve. The first captured
  // camera stays, and a later offer changes nothing.
  if (!terrain.captured || !NightOn() || frame_.camera) return;
  NightCamera camera{terrain.view, terrain.view.viewport.width, terrain.view.viewport.height};
  // The viewport's size is the fallback. With a scene depth the size follows that target's scale,
  // which also holds for a view drawn at a reduced scale.
  if (const HostTarget* depth = render_.scene.depth) {
    camera.width = static_cast<float>(render_.ViewWidth(depth->scale));
    camera.height = static_cast<float>(render_.ViewHeight(depth->scale));
  }
  frame_.camera = camera;
}

void NightLook::CopyWorldDepth(const HostTarget& depth) {
  if (!NightOn() || frame_.world_depth.view) return;
  gfx::RenewPicture(
      render_.render_device(), world_depth_,
      {"Prismark night world depth", depth.width, depth.height, gfx::Format::R32_FLOAT});
  // Without the texture `frame_.world_depth` stays empty. The pass then gets no world depth, and
  // `IsGlowLayer` turns down each resolve of this frame.
  if (!world_depth_) return;
  const BlitRect whole{0, 0, depth.width, depth.height};
  render_.blitter.Copy(render_.context(), depth.shader_view,
                       depth.samples > 1 ? Blitter::Source::kDepthMsaa : Blitter::Source::kDepth,
                       whole, world_depth_->target_view(), whole);
  // The copy has set its own state on the context, so the bindings remembered for the game's draws
  // no longer hold.
  render_.ForgetDrawBindings();
  frame_.world_depth = {world_depth_->shader_view(), CoveredView::Of(render_, depth).share};
}

void NightLook::OnResolve(const ResolveCommand& command, const HostTarget& source,
                          const ResolveCopy& copy) {
  constexpr int32_t kResolveTest = 3;
  if (source.depth || source.shadow) return;
  if (IsGlowLayer(command, source, copy)) CopyNightGlow(source, copy.from);
  if (FLAGS_prismark_night_debug.Get() == kResolveTest) LogResolveTest(command, source, copy);
}

// It is blended together between the world and the scene's copy.
bool NightLook::IsGlowLayer(const ResolveCommand& command, const HostTarget& source,
                            const ResolveCopy& copy) const {
  // A set world depth means that the world is drawn, and nothing owed means that the scene's copy
  // is still to come. Between the two, the layer is a blended, single-sampled, unscaled colour
  // target, resolved to the first slice of a plain texture at half the output's size: 640x360 for
  // an output of 1280x720.
  return NightOn() && FLAGS_prismark_night_glow.Get() > 0 && frame_.world_depth.view &&
         !frame_.owed && source.samples == 1 && source.blended && !copy.scaled &&
         !copy.texture->cube && command.slice == 0 &&
         render_.IsOutputSize(2 * copy.guest_width, 2 * copy.guest_height);
}

void NightLook::CopyNightGlow(const HostTarget& source, const BlitRect& rect) {
  if (rect.width == 0 || rect.height == 0) return;
  // The texture is made again only when the size of the copied area changes. If that fails,
  // `glow_` is null and the next matching resolve tries again.
  if (!glow_ || glow_->width() != rect.width || glow_->height() != rect.height) {
    glow_ = render_.render_device()->CreateTexture(
        {.name = "Prismark night effects",
         .width = rect.width,
         .height = rect.height,
         .mip_levels = 0,
         .format = gfx::Format::RGBA16_FLOAT,
         .bind = gfx::Bind::kShaderResource | gfx::Bind::kRenderTarget});
    if (!glow_) return;
  }
  render_.blitter.Copy(render_.context(), source.shader_view, Blitter::Source::kColor, rect,
                       glow_->target_view(), {0, 0, rect.width, rect.height});
  // The blit fills the top level only, so the smaller levels have to be made after it and before
  // the night pass reads them.
  render_.context()->GenerateMips(glow_);
  render_.ForgetDrawBindings();
  // The copied area was moved to the corner and fills the texture, so the view needs no share of
  // its own.
  frame_.glow = {glow_->shader_view()};
  ++glow_copies_;
  if (!glow_message_.Take()) return;
  QOR_LOG_INFO(
      "[prismark] night: the effects' layer found, {}x{} on the host ({}x{} in the game), for "
      "their own light (D163)",
      rect.width, rect.height, source.guest_width, source.guest_height);
}

void NightLook::LogResolveTest(const ResolveCommand& command, const HostTarget& source,
                               const ResolveCopy& copy) {
  const uint32_t output_width = render_.profile.output_width;
  // Keeps widths from a quarter of the output's up to just below all of it: 320 to 1279 for an
  // output of 1280. This comes before `Take`, so that other resolves do not use up the limited
  // number of lines.
  if (copy.guest_width >= output_width || output_width > 4 * copy.guest_width) return;
  if (!test_lines_.Take()) return;
  QOR_LOG_INFO(
      "[prismark] night test: resolve {}x{} (surface {}x{}, target {}x{}) blended {} scene {} "
      "after the world {} samples {} scaled {} caller {:08X} frame {}",
      copy.guest_width, copy.guest_height, command.source.width, command.source.height,
      source.guest_width, source.guest_height, source.blended, frame_.owed,
      frame_.world_depth.view != nullptr, source.samples, copy.scaled, command.caller,
      render_.frame);
}

void NightLook::OnSceneCopy() { frame_.owed |= NightOn(); }

void NightLook::AfterDraw(HostTarget& color, const CoveredView& view_depth) {
  // The debt is cleared even when the target is multisampled and the pass is skipped. There is no
  // second try until another scene copy.
  if (!std::exchange(frame_.owed, false) || color.samples != 1) return;
  const RendererTime time(render_.times, &FrameTimes::effects);
  render_.Reached(EffectPoint::kNightLook);
  const NightSettings settings = SettingsFromFlags();
  const CoveredView picture = CoveredView::Of(render_, color);
  NightFrame frame{.depth = view_depth.view,
                   .depth_share = view_depth.ShareFrom(picture),
                   .world_depth = frame_.world_depth.view,
                   .world_share = frame_.world_depth.ShareFrom(picture),
                   .effects = frame_.glow.view,
                   .effects_share = frame_.glow.ShareFrom(picture)};
  // A default view stands for the whole target, so this is the target's size over the picture's: 2
  // across when the picture covers half of the width.
  const std::array<float, 2> ratio = CoveredView().ShareFrom(picture);
  // `AddLamps` needs the camera fields that `BuildNightCamera` fills, so the order of these tests
  // matters. If one of them fails, the pass still runs, without lamps.
  if (frame_.camera && BuildNightCamera(*frame_.camera, ratio, frame) && settings.lamps > 0) {
    AddLamps(settings, ratio[0], frame);
  }
  night_.Apply(render_.render_device(), render_.context(), color.texture, color.target_view, frame,
               settings);
  render_.StampPassWrite(color);
}

void NightLook::AddLamps(const NightSettings& settings, float ratio_x, NightFrame& frame) {
  constexpr uint64_t kLogInterval = 600;
  CopyNightLamps(lamps_);
  // `Place` appends to the list, so it follows the copy of the fixed lamps. The list must be
  // complete before `Choose`, which works with pointers to its elements; growing it later could
  // move them.
  const std::span placed = models_.Place(lamps_);
  models_placed_ += placed.size();
  choice_.Choose(lamps_, *frame_.camera, ratio_x, settings.haze, frame);
  // The details are logged only in frames whose number is a multiple of 600.
  if (render_.frame % kLogInterval != 0) return;
  for (const NightModelDraws::Draw& draw : placed) LogModel(draw, frame.eye);
  choice_.Log(*frame_.camera, frame);
}

void NightLook::EndFrame() {
  frame_ = {};
  models_.NextFrame();
}

void NightLook::Report(uint32_t frame, uint32_t frames) {
  // The counters are taken even while the night is off, so that old counts do not turn up in the
  // first report after it is switched on again.
  const Night::Stats stats = night_.TakeStats();
  const uint32_t glow_copies = std::exchange(glow_copies_, 0);
  const uint64_t models_placed = std::exchange(models_placed_, 0);
  if (!NightOn()) return;
  QOR_LOG_INFO(
      "[prismark] renderer: frame {}: night applied {} times in {} frames, {} with the world's "
      "depth from before the weapon (D162); the effects' light in {} ({} copies of their layer), "
      "{} lights and {} lamp glows drawn in all, {} models' lamps placed (D163)",
      frame, stats.applies, frames, stats.with_world_depth, stats.with_effects, glow_copies,
      stats.lights, stats.sprites, models_placed);
}

}  // namespace prismark
