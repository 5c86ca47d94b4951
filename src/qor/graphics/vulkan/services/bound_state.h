#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "qor/graphics/spirv/system_constants.h"
#include "qor/graphics/vulkan/services/deferred_command_buffer.h"

namespace qor::graphics::vulkan {

// What a graphics pipeline leaves to the command buffer beyond the viewport and the scissor, which
// every pipeline here has dynamic.
struct DynamicStates {
  bool depth_bias = false;
  bool blend_constants = false;
  // The compare and write masks and the reference.
  bool stencil = false;
};

// The pipelines, guest descriptor sets and dynamic state that the open submission has set, so that
// each is recorded only when it changes.
class BoundState {
 public:
  struct StencilFace {
    uint32_t compare_mask = 0;
    uint32_t write_mask = 0;
    uint32_t reference = 0;
  };
  using GuestSets = std::array<VkDescriptorSet, spirv::kSetCount>;

  explicit BoundState(DeferredCommandBuffer& commands) : commands_(commands) {}

  // For a new submission, in which nothing is set.
  void Reset() { recorded_ = {}; }

  // For pipelines that are not the guest's. Each `keep_` says that the pipeline has that state
  // dynamic too and that the caller changes it only through this class.
  void BindExternalGraphicsPipeline(VkPipeline pipeline, bool keep_depth_bias = false,
                                    bool keep_blend_constants = false, bool keep_stencil = false);
  void BindExternalComputePipeline(VkPipeline pipeline);

  // A pipeline that lacks a dynamic state makes the command buffer forget its value, so the next
  // pipeline that has it gets it set anew.
  void BindGuestPipeline(VkPipeline pipeline, DynamicStates dynamic);
  // Null stands for a set that the draw does not use.
  void BindGuestDescriptorSets(VkPipelineLayout layout, const GuestSets& sets);

  void SetViewport(const VkViewport& viewport);
  void SetScissor(const VkRect2D& scissor);
  // Each of these records only what the bound graphics pipeline has dynamic, and does nothing
  // otherwise: setting state that a pipeline fixes is invalid.
  void SetDepthBias(float constant_factor, float slope_factor);
  void SetBlendConstants(const std::array<float, 4>& constants);
  void SetStencil(const StencilFace& front, const StencilFace& back);
  // For a draw without the stencil test, whose pipeline needs the values set all the same.
  void EnsureStencilIsSet();

 private:
  void Bind(VkPipelineBindPoint bind_point, VkPipeline& bound, VkPipeline pipeline);
  void BindGraphicsPipeline(VkPipeline pipeline, DynamicStates dynamic);

  DeferredCommandBuffer& commands_;
  struct Recorded {
    VkPipeline graphics_pipeline = VK_NULL_HANDLE;
    DynamicStates graphics_dynamic;
    VkPipeline compute_pipeline = VK_NULL_HANDLE;
    GuestSets guest_sets{};
    std::optional<VkViewport> viewport;
    std::optional<VkRect2D> scissor;
    std::optional<std::array<float, 2>> depth_bias;
    std::optional<std::array<float, 4>> blend_constants;
    // Front, back.
    std::optional<std::array<StencilFace, 2>> stencil;
  } recorded_;
};

}  // namespace qor::graphics::vulkan
