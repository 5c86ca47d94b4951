// What the parts of the render-target cache share when they create their objects.
#pragma once

#include <fmt/core.h>

#include <cstdint>
#include <initializer_list>
#include <span>
#include <utility>

#include "qor/graphics/vulkan/services/descriptors.h"
#include "qor/logging/log.h"

namespace qor::graphics::vulkan {

// Whether the object exists; logs that it could not be made when it does not.
template <typename Object, typename... Args>
bool CheckCreated(const Object& object, fmt::format_string<Args...> what, Args&&... args) {
  if (object) return true;
  QOR_GPU_LOG_ERROR("VulkanRenderTargetCache: Failed to create {}",
                    fmt::format(what, std::forward<Args>(args)...));
  return false;
}

inline Unique<VkPipelineLayout> CreateComputeLayout(
    const VulkanDevice& device, std::initializer_list<VkDescriptorSetLayout> sets,
    uint32_t push_constant_bytes) {
  const VkPushConstantRange constants{VK_SHADER_STAGE_COMPUTE_BIT, 0, push_constant_bytes};
  return CreatePipelineLayout(device, {sets.begin(), sets.size()}, {&constants, 1});
}

}  // namespace qor::graphics::vulkan
