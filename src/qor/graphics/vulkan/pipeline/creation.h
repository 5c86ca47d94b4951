// From a description and its shader modules to a pipeline.
#pragma once

#include <atomic>
#include <cstdint>
#include <unordered_map>

#include "qor/graphics/vulkan/pipeline/description.h"
#include "qor/graphics/vulkan/services/bound_state.h"
#include "qor/graphics/vulkan/services/descriptors.h"
#include "qor/graphics/vulkan/services/device.h"

namespace qor::graphics::vulkan {

// With host render targets a pipeline leaves the depth bias dynamic and, when it rasterizes, the
// blend constants and the stencil values too. One that discards has no fragment state to leave.
DynamicStates GetDynamicStates(const PipelineHost& host, const PipelineDescription& description);

// A pipeline of the cache. Its address is the handle that the draw path gets.
struct Pipeline {
  enum class State : uint8_t {
    // The next draw that needs it creates it.
    kAbsent,
    // A creation thread has it to do; draws are skipped meanwhile.
    kPlaceholder,
    kReady,
    // The creation thread could not make it. A draw that finds it so fails, and the next draw
    // that needs it makes it itself.
    kFailed,
  };

  explicit Pipeline(DynamicStates dynamic_states) : dynamic_states(dynamic_states) {}

  // Those of the pipeline and of its placeholder alike.
  const DynamicStates dynamic_states;
  // Whoever creates the pipeline fills the next two fields and then publishes them with kReady.
  std::atomic<State> state = State::kAbsent;
  Unique<VkPipeline> pipeline;
  const PipelineLayoutProvider* layout = nullptr;

  // Command processor's thread only.
  Unique<VkPipeline> placeholder;
  const PipelineLayoutProvider* placeholder_layout = nullptr;
};

using PipelineMap = std::unordered_map<PipelineDescription, Pipeline, PipelineDescription::Hasher>;
using PipelineEntry = PipelineMap::value_type;

// All that a creation needs, gathered on the command processor's thread so that any thread can do
// it. The modules of stages that the pipeline lacks are null.
struct PipelineCreationArguments {
  // 0 to 3; higher is created first.
  uint8_t priority = 0;
  PipelineEntry* entry = nullptr;
  const PipelineLayoutProvider* layout = nullptr;

  VkShaderModule guest_vertex_shader = VK_NULL_HANDLE;
  VkShaderModule tessellation_vertex_shader = VK_NULL_HANDLE;
  VkShaderModule tessellation_control_shader = VK_NULL_HANDLE;
  uint32_t patch_control_points = 0;
  VkShaderModule geometry_shader = VK_NULL_HANDLE;
  VkShaderModule fragment_shader = VK_NULL_HANDLE;
  // Null when the fragment shader is not the guest's.
  const Shader* pixel_shader = nullptr;

  // Null for dynamic rendering, which takes the formats instead.
  VkRenderPass render_pass = VK_NULL_HANDLE;
  std::array<VkFormat, xenos::kMaxColorRenderTargets> color_formats{};
  VkFormat depth_format = VK_FORMAT_UNDEFINED;
};

// Empty, with the reason in the log, on failure. Any thread.
Unique<VkPipeline> CreateGraphicsPipeline(const VulkanDevice& device, const PipelineHost& host,
                                          const PipelineCreationArguments& arguments);

// What shows on colour target 0 comes first, then other colour, then depth. `color_mask` has four
// bits for each target.
uint8_t GetCreationPriority(const PipelineCreationArguments& arguments, uint32_t color_mask);

}  // namespace qor::graphics::vulkan
