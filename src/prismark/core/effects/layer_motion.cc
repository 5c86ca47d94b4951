/*
 * Collects the vertex positions of inline draws made after the main view has ended, then draws
 * their motion into frame generation's motion view. AfterDraw gathers one draw at a time and
 * EndFrame finishes the frame. EndFrame reads `scene.view_ended`, so it must run before the scene
 * is reset.
 */
#include "prismark/core/effects/layer_motion.h"

#include <xxhash.h>

#include "qor/base/byte_order.h"
#include "qor/graphics/guest/registers.h"

namespace prismark {

void LayerMotion::AfterDraw(const DrawCommand& command, std::span<const GuestCopy> copies,
                            const HostTarget* color) {
  // A second copy holds indexes.
  if (!on() || !render_.scene.view_ended || !render_.IsOutputSized(color) || copies.size() != 1) {
    return;
  }
  const auto initiator = render_.registers.Get<qor::graphics::reg::VGT_DRAW_INITIATOR>();
  const std::span<const uint8_t> vertices = copies.front().bytes;
  const uint32_t count = initiator.num_indices;
  // 80 bytes for 4 indices give a stride of 20; a count of 0 gives 0, which the next test rejects.
  // Rounding down and the least stride of 8 keep both reads below inside the copy.
  const size_t stride = count != 0 ? vertices.size() / count : 0;
  if (stride < 2 * sizeof(float)) return;

  positions_.clear();
  for (uint32_t i = 0; i < count; ++i) {
    positions_.push_back(qor::LoadBE<float>(&vertices[i * stride]));
    positions_.push_back(qor::LoadBE<float>(&vertices[i * stride + sizeof(float)]));
  }
  const auto type = static_cast<uint32_t>(initiator.prim_type);
  const auto hash = [](const GuestProgram* program) { return program ? program->hash : 0; };
  // The positions stay out of the identity, so a draw that has moved still hashes the same.
  const uint64_t identity[]{hash(command.vertex_program), hash(command.pixel_program), count,
                            stride, type};
  motion_.Add(XXH3_64bits(identity, sizeof(identity)), hash(command.pixel_program), type,
              positions_.data(), count);
}

void LayerMotion::EndFrame(const FrameGeneration::View& view) {
  if (!on()) return;
  if (!render_.scene.view_ended || !view.motion) return motion_.Clear();
  const Profile& profile = render_.profile;
  motion_.Draw(render_.render_device(), render_.context(), view.motion, view.depth,
               profile.output_width, profile.output_height,
               reinterpret_cast<OverlayMotionCallback>(profile.layer_2d_motion_callback));
}

}  // namespace prismark
