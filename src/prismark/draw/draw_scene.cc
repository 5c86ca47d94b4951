// What the scene effects learn from the game's draws: its camera, terrain, lamps and motion.
#include <xxhash.h>

#include <algorithm>
#include <cmath>

#include "prismark/draw/draw_path.h"
#include "prismark/draw/scene/terrain_capture.h"

namespace prismark {
namespace {

// Learns from the game's draws the projection, where the main view starts and how things have
// moved since they were last drawn. `TrackMotion` pairs a draw with its earlier constants; the
// pair yields a vote on the camera's movement, and draws that seem to move in another way are kept
// for the motion pass. `TakeCameraVote` settles the vote in `camera_`, by which `DrawObjectMotion`
// leaves out what moved with the camera alone, so the vote has to be taken first.
DepthRange DepthRangeOf(const DrawContext& draw) {
  return {draw.area.viewport.min_depth, draw.area.viewport.max_depth};
}

// NaN and infinity fail as well, since neither compares as less than the limit.
bool IsReasonable(const gfx::Viewport& viewport) {
  return std::ranges::all_of(std::array{viewport.x, viewport.y, viewport.width, viewport.height},
                             [](float value) { return std::abs(value) < 100000; });
}

}  // namespace

// The game never says which draw is which object; the same shader over the same data is taken to
// be.
uint64_t DrawPath::ObjectKey(const DrawContext& draw) {
  // The hash runs over the raw bytes, so the fields must leave no padding, whose bytes have no set
  // value. With a 4-byte enum they fill 8 + 3 * 4 + 4 = 24 bytes.
  const struct {
    uint64_t vertex_hash;
    uint32_t vertex_address, index_address, index_count;
    Primitives::ProcessedIndexBufferType index_buffer_type;
  } identity{draw.hashes().vertex, draw.first_vertex_address,
             draw.regs[qor::graphics::regno::VGT_DMA_BASE], draw.primitives.guest_index_count,
             draw.primitives.index_buffer_type};
  return XXH3_64bits(&identity, sizeof(identity));
}

void DrawPath::ObserveCamera(DrawContext& draw) {
  const bool collects = settings_.collect_projections && !projections_.full();
  const bool watches = settings_.watch_view_start && !settings_.main_view;
  // The constants are searched only when somebody wants the result.
  const auto block = (collects || watches) && draw.writes_main_depth()
                         ? draw.constants.FindPerspective()
                         : std::nullopt;
  if (block) {
    const Mat4d matrix = draw.constants.Matrix(*block);
    if (GtaoProjection projection; collects && GtaoProjection::FromMatrix(matrix, projection)) {
      projections_.Offer(projection, DepthRangeOf(draw));
    }
    // The request is cleared here, so only the first fitting draw sets the start. `main_view`
    // changes before the test below, so this same draw can already get the offset.
    if (watches) {
      view_start_ = matrix;
      settings_.watch_view_start = false;
      settings_.main_view = settings_.main_view_from_start;
    }
  }
  if (settings_.main_view && draw.main_size) {
    draw.area.viewport.x += settings_.main_view_offset[0];
    draw.area.viewport.y += settings_.main_view_offset[1];
    last_depth_range_ = DepthRangeOf(draw);
  }
}

void DrawPath::ObserveDrawn(const DrawContext& draw) {
  if (!draw.main_size || !draw.state.depth_test) return;
  if (settings_.terrain && draw.state.color_count != 0) {
    CaptureTerrain(draw, *textures_, *settings_.terrain);
  }
  // Terrain is captured above even from draws that only test depth; lamps and motion are taken
  // from those that write it too.
  if (!draw.state.depth_write) return;
  if (settings_.night_models.on() && draw.geometry.index_buffer) {
    settings_.night_models.Offer(draw.primitives.guest_index_count, draw.regs, draw.constants);
  }
  if (settings_.main_view && (settings_.object_motion || settings_.camera_vote) &&
      !draw.constants.empty()) {
    TrackMotion(draw);
  }
}

void DrawPath::TrackMotion(const DrawContext& draw) {
  const auto [previous, moved] = object_motion_.Match(ObjectKey(draw), draw.constants);
  if (!previous) return;
  // With the camera vote off there is no reprojection, and a moved draw can't be put down to the
  // camera here.
  const auto block = settings_.camera_vote ? draw.constants.FindPerspective() : std::nullopt;
  const Mat4d* reprojection = block ? VoteForCamera(draw, *block, previous) : nullptr;
  // What a vertex shader sampled a frame ago is not known.
  if (!settings_.object_motion || !moved || draw.vertex_shader->used_texture_mask() != 0) return;

  // If nothing but the matrix changed, the reprojection describes the whole movement, and a draw
  // that agrees with the leading vote needs no motion of its own. The vote is still running, so
  // `DrawObjectMotion` tests the kept ones again with the final camera.
  if (reprojection &&
      object_motion_.ChangedOnlyIn(previous, draw.constants.values.data(), block->index,
                                   block->index + MatrixBlock::kEntries)) {
    if (IsLeadingVote(*reprojection)) {
      ++stats_.camera_moved;
      return;
    }
  } else {
    // Other constants, such as bones, move it whatever its matrix does.
    reprojection = nullptr;
  }
  if (IsReasonable(draw.area.viewport)) KeepMotionDraw(draw, previous, reprojection);
}

const Mat4d* DrawPath::VoteForCamera(const DrawContext& draw, const MatrixBlock& block,
                                     const Float4* previous) {
  // Nearer far planes are those of the weapon and the cockpit.
  constexpr float kNearestWorldFarPlane = 20;
  const Mat4d matrix = draw.constants.Matrix(block);
  // The far plane decides only whose depth range is noted: 20 is not enough, 21 is. The vote is
  // offered either way.
  if (GtaoProjection projection; GtaoProjection::FromMatrix(matrix, projection) &&
                                 projection.far_plane() > kNearestWorldFarPlane) {
    world_depth_range_ = DepthRangeOf(draw);
  }
  return camera_vote_.Offer(matrix, block.Read(previous));
}

bool DrawPath::IsLeadingVote(const Mat4d& reprojection) const {
  constexpr uint32_t kLeastVotes = 8;
  Mat4d camera;
  uint32_t votes, offers;
  // `Result` comes first because it fills in the counts. 10 votes of 20 lead, 10 of 21 don't, and
  // neither do 7 of 7.
  return camera_vote_.Result(camera, votes, offers) && votes >= kLeastVotes &&
         2 * votes >= offers && IsSameMotion(reprojection, camera);
}

// Both the early test and the final one go through here, so they share one tolerance, measured at
// the game's output size.
bool DrawPath::IsSameMotion(const Mat4d& a, const Mat4d& b) const {
  constexpr double kTolerancePixels = 0.1;
  return CameraVote::WithinPx(a, b, settings_.output_width, settings_.output_height,
                              kTolerancePixels);
}

void DrawPath::KeepMotionDraw(const DrawContext& draw, const Float4* previous,
                              const Mat4d* reprojection) {
  const ShaderCache::MotionAnswer shaders =
      shaders_->GetMotionShaders(*draw.vertex_shader, draw.vertex_modification);
  // Nothing here waits: an object whose shaders or pipeline aren't ready is left out for now.
  if (!shaders.vertex) return;
  // The marker in place of a pixel hash tells `GetPipeline` that this is a motion pipeline; the
  // null pixel shader alone would look like a depth-only draw.
  Pipeline* pipeline =
      GetPipeline({.vertex_hash = draw.hashes().vertex,
                   .vertex_modification = draw.vertex_modification,
                   .pixel_hash = storage::PipelineRecord::kMotionPixelShader,
                   .state = MotionState(draw.state, shaders.vertex, shaders.pixel)},
                  *draw.vertex_shader, nullptr);
  // `shared_constants_` must still hold this draw's values at this point, as they are handed on
  // with it.
  if (pipeline && pipelines_->Ready(*pipeline)) {
    motion_pass_.KeepMotionDraw(draw, *pipeline, shared_constants_, previous, reprojection);
  }
}

uint32_t DrawPath::DrawObjectMotion(gfx::TextureView* motion_target, gfx::TextureView* depth) {
  const Stopwatch stopwatch;
  MotionPass::Counts counts;
  if (motion_target && depth && !motion_pass_.empty()) {
    context()->SetRenderTarget(motion_target, depth);
    guest_memory_->PrepareForRead();
    counts = motion_pass_.Draw(*setup_.device, pipelines_->buffers(), uploader_,
                               [this](const Mat4d& reprojection) {
                                 // Without a voted camera, no object is put down to the camera.
                                 return camera_ && IsSameMotion(reprojection, *camera_);
                               });
    ForgetBindings();
  }
  // A second call in the same frame draws the kept objects again and adds to these totals again.
  stats_.motion_draws += counts.drawn;
  stats_.camera_moved += counts.camera_moved;
  stats_.motion_ns += stopwatch.nanoseconds();
  return counts.drawn;
}

bool DrawPath::TakeCameraVote(Mat4d& camera, uint32_t& votes, uint32_t& offers) {
  const bool voted = camera_vote_.Result(camera, votes, offers);
  // The result has been copied out by now, so the new vote can start. If there was none, `camera_`
  // is emptied below, lest an older camera be compared with newer objects.
  camera_vote_.Begin();
  camera_ = voted ? std::optional(camera) : std::nullopt;
  return voted;
}

}  // namespace prismark
