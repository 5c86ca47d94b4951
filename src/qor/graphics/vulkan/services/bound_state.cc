/*
 * Compares pipelines, guest descriptor sets and dynamic state with what was last recorded, and
 * passes on to the deferred command buffer only what differs. The last values live in `recorded_`,
 * which the bind and set methods read and update together. A graphics pipeline has to be bound
 * before its depth bias, blend constants or stencil values are set, because the bind stores which
 * of these are dynamic and the setters return early for the others.
 */
#include "qor/graphics/vulkan/services/bound_state.h"

#include <cstring>
#include <utility>

namespace qor::graphics::vulkan {
namespace {

// Stores the value and tells whether it is new. Bits are compared, so a NaN equals itself.
template <typename T>
bool Change(std::optional<T>& recorded, const T& value) {
  // An empty optional counts as changed, so the first value after a reset is recorded whatever it
  // is. Comparing bits also makes 0.0 and -0.0 differ, which costs one more command and no more.
  if (recorded && std::memcmp(&*recorded, &value, sizeof(T)) == 0) return false;
  recorded = value;
  return true;
}

struct StencilValue {
  uint32_t BoundState::StencilFace::*field;
  void (DeferredCommandBuffer::*record)(VkStencilFaceFlags, uint32_t);
};

// Pairs each stencil field with the command that sets it, so that SetStencil can treat the three
// alike in one loop.
constexpr StencilValue kStencilValues[] = {
    {&BoundState::StencilFace::compare_mask, &DeferredCommandBuffer::CmdVkSetStencilCompareMask},
    {&BoundState::StencilFace::write_mask, &DeferredCommandBuffer::CmdVkSetStencilWriteMask},
    {&BoundState::StencilFace::reference, &DeferredCommandBuffer::CmdVkSetStencilReference},
};

}  // namespace

void BoundState::Bind(VkPipelineBindPoint bind_point, VkPipeline& bound, VkPipeline pipeline) {
  if (std::exchange(bound, pipeline) != pipeline) commands_.CmdVkBindPipeline(bind_point, pipeline);
}

// Also when the pipeline is bound already: the caller may have set what it does not keep.
void BoundState::BindGraphicsPipeline(VkPipeline pipeline, DynamicStates dynamic) {
  if (!dynamic.depth_bias) recorded_.depth_bias.reset();
  if (!dynamic.blend_constants) recorded_.blend_constants.reset();
  if (!dynamic.stencil) recorded_.stencil.reset();
  recorded_.graphics_dynamic = dynamic;
  Bind(VK_PIPELINE_BIND_POINT_GRAPHICS, recorded_.graphics_pipeline, pipeline);
}

void BoundState::BindExternalGraphicsPipeline(VkPipeline pipeline, bool keep_depth_bias,
                                              bool keep_blend_constants, bool keep_stencil) {
  // Forgetting the guest sets makes the next guest draw bind all that it uses: binding sets
  // through an incompatible layout disturbs those bound before.
  recorded_.guest_sets = {};
  BindGraphicsPipeline(pipeline, {.depth_bias = keep_depth_bias,
                                  .blend_constants = keep_blend_constants,
                                  .stencil = keep_stencil});
}

// The guest sets are kept here, since Vulkan holds the descriptor sets of the compute and graphics
// bind points apart.
void BoundState::BindExternalComputePipeline(VkPipeline pipeline) {
  Bind(VK_PIPELINE_BIND_POINT_COMPUTE, recorded_.compute_pipeline, pipeline);
}

void BoundState::BindGuestPipeline(VkPipeline pipeline, DynamicStates dynamic) {
  BindGraphicsPipeline(pipeline, dynamic);
}

// All guest layouts agree on the sets before the textures, so those stay bound from one to another.
// A texture set is a new one in every draw.
void BoundState::BindGuestDescriptorSets(VkPipelineLayout layout, const GuestSets& sets) {
  const auto needs_binding = [&](uint32_t i) {
    return i < sets.size() && sets[i] && sets[i] != recorded_.guest_sets[i];
  };
  // Joins neighbouring sets into one command. If sets 0, 2 and 3 need binding and set 1 does not,
  // this records one bind of set 0 and one of two sets from 2 on.
  for (uint32_t first = 0; first < sets.size(); ++first) {
    if (!needs_binding(first)) continue;
    uint32_t end = first + 1;
    while (needs_binding(end)) ++end;
    commands_.CmdVkBindDescriptorSets(VK_PIPELINE_BIND_POINT_GRAPHICS, layout, first, end - first,
                                      &sets[first]);
    // The loop's increment then steps past `end`, which was just found to need no binding.
    first = end;
  }
  // Nulls are stored too, so a set that this draw leaves out is bound again when a later draw uses
  // it.
  recorded_.guest_sets = sets;
}

// As numbers, unlike the rest: a NaN is never taken as unchanged.
void BoundState::SetViewport(const VkViewport& viewport) {
  const auto same = [](const VkViewport& a, const VkViewport& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height &&
           a.minDepth == b.minDepth && a.maxDepth == b.maxDepth;
  };
  if (recorded_.viewport && same(*recorded_.viewport, viewport)) return;
  recorded_.viewport = viewport;
  commands_.CmdVkSetViewport(0, 1, &viewport);
}

void BoundState::SetScissor(const VkRect2D& scissor) {
  if (Change(recorded_.scissor, scissor)) commands_.CmdVkSetScissor(0, 1, &scissor);
}

void BoundState::SetDepthBias(float constant_factor, float slope_factor) {
  // Returns before the value is stored. Otherwise a later pipeline with dynamic depth bias could
  // find it equal and go without the command.
  if (!recorded_.graphics_dynamic.depth_bias) return;
  if (Change(recorded_.depth_bias, {constant_factor, slope_factor})) {
    commands_.CmdVkSetDepthBias(constant_factor, /*clamp=*/0.0f, slope_factor);
  }
}

void BoundState::SetBlendConstants(const std::array<float, 4>& constants) {
  if (!recorded_.graphics_dynamic.blend_constants) return;
  if (Change(recorded_.blend_constants, constants)) {
    commands_.CmdVkSetBlendConstants(constants.data());
  }
}

void BoundState::SetStencil(const StencilFace& front, const StencilFace& back) {
  if (!recorded_.graphics_dynamic.stencil) return;
  // The old pair is kept for the comparisons below, as `recorded_` already holds the new one.
  const auto old = std::exchange(recorded_.stencil, std::array{front, back});
  for (const auto& [field, record] : kStencilValues) {
    const bool front_changed = !old || (*old)[0].*field != front.*field;
    const bool back_changed = !old || (*old)[1].*field != back.*field;
    if (!front_changed && !back_changed) continue;
    // Equal faces take one command even if only one changed: going from 1 and 2 to 2 and 2 sets
    // both to 2. Going from 1 and 2 to 3 and 2 sets the front alone.
    if (front.*field == back.*field) {
      (commands_.*record)(VK_STENCIL_FACE_FRONT_AND_BACK, front.*field);
      continue;
    }
    if (front_changed) (commands_.*record)(VK_STENCIL_FACE_FRONT_BIT, front.*field);
    if (back_changed) (commands_.*record)(VK_STENCIL_FACE_BACK_BIT, back.*field);
  }
}

// Values recorded earlier are good enough here, so zeros are set only when there are none. Like
// SetStencil, this has no effect under a pipeline whose stencil values are fixed.
void BoundState::EnsureStencilIsSet() {
  if (!recorded_.stencil) SetStencil({}, {});
}

}  // namespace qor::graphics::vulkan
