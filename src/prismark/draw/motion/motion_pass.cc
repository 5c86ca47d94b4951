/*
 * Stores the draws that have moved during the frame and later replays them to write motion
 * vectors. KeepMotionDraw copies what the replay needs, Draw uploads each draw's current and
 * previous constants and issues it again, and Clear drops everything. The pipelines and previous
 * constants are only pointed to, so they must outlive the replay.
 */
#include "prismark/draw/motion/motion_pass.h"

#include <algorithm>

namespace prismark {
namespace {

bool WriteConstants(gfx::Context* context, gfx::Buffer* buffer, std::span<const Float4> values) {
  const std::span<uint8_t> memory = context->MapBuffer(buffer);
  // Also catches an empty mapping, unless there is nothing to write.
  if (memory.size() < values.size_bytes()) return false;
  std::ranges::copy(gfx::AsBytes(values), memory.begin());
  return true;
}

}  // namespace

PipelineState MotionState(const PipelineState& state, gfx::Shader* vertex_shader,
                          gfx::Shader* pixel_shader) {
  constexpr uint8_t kWriteRedGreen = 0b0011;
  // Starting from a copy keeps the remaining state, so the repeated geometry can cover the same
  // pixels.
  PipelineState motion = state;
  motion.vertex_shader = vertex_shader;
  motion.pixel_shader = pixel_shader;
  motion.color_formats = {gfx::Format::RG16_FLOAT};
  motion.color_count = 1;
  motion.blend = {PipelineState::Blend{.write_mask = kWriteRedGreen}};
  motion.depth_write = false;
  // Only the surface left visible passes. The vertex shader must therefore reproduce the original
  // depth exactly.
  motion.depth_function = PipelineState::Encode(gfx::CompareFunction::kEqual);
  motion.stencil_test = motion.stencil_read_mask = motion.stencil_write_mask = 0;
  motion.front = motion.back = {};
  return motion;
}

void MotionPass::KeepMotionDraw(const DrawContext& draw, const Pipeline& pipeline,
                                const SharedConstants& shared, const Float4* previous,
                                const Mat4d* reprojection) {
  const std::span<const Float4> values = draw.constants.values;
  // An offset, because constants_ may reallocate as it grows. It is taken before the values are
  // appended and so marks their start.
  draws_.push_back({&pipeline, shared, constants_.size(), std::span(previous, values.size()),
                    draw.area, draw.geometry,
                    reprojection ? std::optional(*reprojection) : std::nullopt});
  constants_.insert(constants_.end(), values.begin(), values.end());
}

MotionPass::Counts MotionPass::Draw(
    const Device& device, const PipelineBuffers& buffers, SharedConstantsUploader& uploader,
    const std::function<bool(const Mat4d&)>& moves_with_camera) const {
  gfx::Context* context = device.context();
  Counts counts;
  for (const MotionDraw& draw : draws_) {
    // A draw without a reprojection is always drawn.
    if (draw.reprojection && moves_with_camera(*draw.reprojection)) {
      ++counts.camera_moved;
      continue;
    }
    if (!uploader.Upload(device, buffers, draw.shared) ||
        !UploadOwnConstants(context, buffers, draw)) {
      // A failed upload ends the whole pass; the counts cover what came before it.
      break;
    }
    context->SetPipelineState(draw.pipeline->host);
    context->CommitShaderResources(draw.pipeline->own_binding);
    draw.area.Set(context);
    counts.drawn += draw.geometry.Draw(context);
  }
  return counts;
}

bool MotionPass::UploadOwnConstants(gfx::Context* context, const PipelineBuffers& buffers,
                                    const MotionDraw& draw) const {
  const auto current = std::span(constants_).subspan(draw.constants_offset, draw.previous.size());
  // Normalized coordinates span two units, hence the halves, and y points up while pixel rows run
  // down: 1920 by 1080 gives 960 and -540.
  const Float4 ndc_to_pixels{draw.area.viewport.width / 2, draw.area.viewport.height / -2};
  return WriteConstants(context, draw.pipeline->vertex_constants, current) &&
         WriteConstants(context, draw.pipeline->previous_constants, draw.previous) &&
         context->WriteBuffer(buffers.motion_constants, ndc_to_pixels);
}

void MotionPass::Clear() {
  draws_.clear();
  constants_.clear();
}

}  // namespace prismark
