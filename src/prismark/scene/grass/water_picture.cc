/*
 * Makes a half-size picture of where the water is, by comparing two states of one frame's scene.
 * The order in a frame is BeginFrame, TakeSnapshot once the grass is drawn, then Mark with the
 * finished scene. Mark consumes the snapshot, and the picture it makes is announced to the shaders
 * by a later BeginFrame through `k_water`. When the water's height is known by flag, that height
 * is passed on instead and no picture is made.
 */
#include "prismark/scene/grass/water_picture.h"

#include <utility>

#include "prismark/scene/grass/flags.h"
#include "prismark/scene/grass/shaders.h"
#include "qor/base/bits.h"
#include "qor/logging/log.h"

namespace prismark::grass {

bool WaterPicture::Initialize(gfx::RenderDevice* device, const Buffers& buffers) {
  constants_ = buffers.constants;
  return buffers.MakePass(device, snapshot_pass_, "Prismark grass scene snapshot",
                          kGrassSnapshotComp) &&
         buffers.MakePass(device, water_pass_, "Prismark grass water picture", kGrassWaterComp);
}

void WaterPicture::BeginFrame(gfx::RenderDevice* device, const gfx::Texture& scene, uint64_t frame,
                              GrassConstants& constants) {
  constexpr double kLowestKnownLevel = -10000, kBelowEverything = -1e9;
  constexpr uint64_t kFreshFrames = 3;
  const double level = FLAGS_native_grass_water_level.Get();
  const bool is_known = level > kLowestKnownLevel;
  const uint32_t width = qor::DivRoundUp(scene.width(), 2),
                 height = qor::DivRoundUp(scene.height(), 2);
  // A snapshot that was not marked must not be compared with another frame's scene. Dropping it
  // here also means that a held snapshot has its textures: they are replaced only below.
  snapshot_.reset();
  // The textures come last in the chain, so none are made while the picture is not wanted.
  in_use_ = !is_known && FLAGS_native_grass_water.Get() && water_pass_ &&
            EnsureTextures(device, width, height);
  // Read after EnsureTextures, which may clear `made_frame_`. A picture made at frame 10 counts up
  // to frame 13 and is stale at 14.
  const bool is_fresh = in_use_ && made_frame_ && frame - *made_frame_ <= kFreshFrames;
  constants.k_water = Pack(is_fresh, width, height, is_known ? level : kBelowEverything);
}

bool WaterPicture::EnsureTextures(gfx::RenderDevice* device, uint32_t width, uint32_t height) {
  const auto renew = [&](gfx::Ref<gfx::Texture>& texture, std::string_view name,
                         gfx::Format format) {
    constexpr gfx::Bind kBind = gfx::Bind::kShaderResource | gfx::Bind::kUnorderedAccess;
    if (gfx::RenewPicture(device, texture, {name, width, height, format, kBind}))
      made_frame_.reset();
    return texture != nullptr;
  };
  if (renew(snapshot_color_, "Prismark grass scene snapshot colour", gfx::Format::RGBA16_FLOAT) &&
      renew(snapshot_depth_, "Prismark grass scene snapshot depth", gfx::Format::R32_FLOAT) &&
      renew(picture_, "Prismark grass water picture", gfx::Format::R8_UNORM)) {
    return true;
  }
  // The chain stops at the first failure; textures made before it are let go too, so that there
  // are three or none.
  snapshot_color_ = snapshot_depth_ = picture_ = nullptr;
  // BeginFrame tries again each frame, so the warning is given only when the failing size differs
  // from the last one that failed.
  if (const std::pair size(width, height); std::exchange(failed_size_, size) != size) {
    QOR_LOG_WARN("[prismark] grass: the water picture's textures could not be made");
  }
  return false;
}

void WaterPicture::TakeSnapshot(gfx::Context* context, const GrassConstants& constants,
                                const SceneViews& scene, uint64_t frame) {
  if (in_use_ && Dispatch(context, snapshot_pass_, constants,
                          {{"g_sceneColor", scene.color},
                           {"g_sceneDepth", scene.depth},
                           {"g_snapColor", snapshot_color_},
                           {"g_snapDepth", snapshot_depth_}})) {
    // Mark runs later, so it needs this frame's constants, depth and number kept for it.
    snapshot_ = {constants, gfx::Ref<gfx::Texture>(scene.depth->texture()), frame};
  }
}

bool WaterPicture::Mark(gfx::Context* context, gfx::Texture* finished, gfx::Texture* depth) {
  const auto refuse = [](uint64_t& count) {
    ++count;
    return false;
  };
  CountCall();
  // Taken out whatever follows, so a second Mark in the same frame is refused.
  std::optional<Snapshot> snapshot = std::exchange(snapshot_, std::nullopt);
  if (!snapshot) return refuse(without_snapshot_);
  if (!depth) depth = snapshot->depth;
  if (!finished) return refuse(without_scene_);
  if (!finished->shader_view() || !depth->shader_view()) return refuse(without_views_);

  GrassConstants& constants = snapshot->constants;
  // Scales from the grass's target to the finished scene, which may differ in size: 3840 over a
  // `k_target` of 2560 gives 1.5.
  constants.k_finish =
      Pack(finished->width() / constants.k_target[0], finished->height() / constants.k_target[1]);
  if (!Dispatch(context, water_pass_, constants,
                {{"g_snapColor", snapshot_color_},
                 {"g_snapDepth", snapshot_depth_},
                 {"g_finished", finished},
                 {"g_sceneDepth", depth},
                 {"g_waterOut", picture_}})) {
    return false;
  }
  // The age is counted from the frame of the snapshot. After a failed dispatch the earlier frame
  // number stands.
  made_frame_ = snapshot->frame;
  if (!std::exchange(reported_made_, true)) {
    QOR_LOG_INFO("[prismark] grass: the water's picture made ({} x {}; the finished scene {} x {})",
                 picture_->width(), picture_->height(), finished->width(), finished->height());
  }
  return true;
}

// Needs `picture_`: TakeSnapshot checks `in_use_` first, and Mark has a snapshot only after that.
// The constants are written again for each pass, as the buffer is shared.
bool WaterPicture::Dispatch(gfx::Context* context, gfx::ComputePass& pass,
                            const GrassConstants& constants, gfx::PassInputs inputs) {
  constexpr uint32_t kGroupSide = 8;
  // Rounded up to cover the edge: a width of 961 takes 121 groups of 8.
  return context->WriteBuffer(constants_, constants) &&
         pass.Dispatch(context, inputs, qor::DivRoundUp(picture_->width(), kGroupSide),
                       qor::DivRoundUp(picture_->height(), kGroupSide));
}

void WaterPicture::CountCall() {
  constexpr uint64_t kCallsPerReport = 600;
  if (++calls_ % kCallsPerReport != 0) return;
  QOR_LOG_INFO(
      "[prismark] grass: water picture: {} calls; refused: {} no snapshot, {} no finished "
      "scene or depth, {} no views; the last made at frame {}",
      calls_, without_snapshot_, without_scene_, without_views_, made_frame_.value_or(0));
}

}  // namespace prismark::grass
