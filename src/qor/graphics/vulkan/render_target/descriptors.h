#pragma once

#include <optional>

#include "qor/graphics/vulkan/services/device.h"
#include "qor/ui/vulkan/descriptor_pools.h"

namespace qor::graphics::vulkan {

// The set layouts through which the cache's own fragment and compute shaders see the EDRAM buffer
// and the render targets, and the pools of the targets' sets. Outlives the targets.
class RenderTargetDescriptors {
 public:
  // Logs a failure.
  bool Initialize(const VulkanDevice& device);

  VkDescriptorSetLayout storage_buffer_layout() const { return storage_buffer_.get(); }
  // One sampled image for colour; depth at binding 0 and stencil at binding 1.
  VkDescriptorSetLayout target_layout(bool is_depth) const {
    return (is_depth ? depth_stencil_ : color_).get();
  }
  ui::vulkan::SingleLayoutDescriptorSetPool& target_pool(bool is_depth) {
    return is_depth ? *depth_stencil_pool_ : *color_pool_;
  }

 private:
  Unique<VkDescriptorSetLayout> storage_buffer_;
  Unique<VkDescriptorSetLayout> color_;
  Unique<VkDescriptorSetLayout> depth_stencil_;
  std::optional<ui::vulkan::SingleLayoutDescriptorSetPool> color_pool_;
  std::optional<ui::vulkan::SingleLayoutDescriptorSetPool> depth_stencil_pool_;
};

}  // namespace qor::graphics::vulkan
