// The kinds of Vulkan object that the counting layer counts, shared by the layer and the tests
// that read its report. Header only: the layer links nothing of the project.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace test {

enum VulkanObjectKind : size_t {
  kPipelines,
  kShaderModules,
  kPipelineLayouts,
  kDescriptorSetLayouts,
  kDescriptorUpdateTemplates,
  kDescriptorPools,
  kDescriptorSets,
  kSamplers,
  kImages,
  kImageViews,
  kBuffers,
  kBufferViews,
  kMemoryAllocations,
  kFramebuffers,
  kRenderPasses,
  kQueryPools,
  kCommandPools,
  kCommandBuffers,
  kFences,
  kSemaphores,
  kEvents,
  kPipelineCaches,
  kVulkanObjectKindCount,
};

// The names of the kinds, in the order of the columns of the layer's report.
inline constexpr std::array<std::string_view, kVulkanObjectKindCount> kVulkanObjectKindNames{
    "pipelines",
    "shader modules",
    "pipeline layouts",
    "descriptor set layouts",
    "descriptor update templates",
    "descriptor pools",
    "descriptor sets",
    "samplers",
    "images",
    "image views",
    "buffers",
    "buffer views",
    "memory allocations",
    "framebuffers",
    "render passes",
    "query pools",
    "command pools",
    "command buffers",
    "fences",
    "semaphores",
    "events",
    "pipeline caches",
};

// What the layer writes its report to: one line for each presented picture, "present N" and the
// number of objects of each kind that the process has made by then.
inline constexpr char kVulkanObjectReportVariable[] = "VN_VULKAN_OBJECT_REPORT";

}  // namespace test
