#pragma once

#include <array>
#include <cstdint>

#include "qor/graphics/texture/load_shaders.h"
#include "qor/graphics/vulkan/services/device.h"

namespace qor::graphics::vulkan {

// The compute pipelines of the texture load shaders, with their one layout.
class TextureLoadPipelines {
 public:
  static constexpr uint32_t kDestinationSet = 0;
  static constexpr uint32_t kSourceSet = 1;

  // `buffer_set_layout` holds one storage buffer; `needed_shaders` has a bit for each to create.
  bool Initialize(const VulkanDevice& device, VkDescriptorSetLayout buffer_set_layout,
                  uint64_t needed_shaders, bool with_scaled);

  VkPipelineLayout layout() const { return layout_.get(); }
  // Null for one that was not needed or does not exist.
  VkPipeline Get(LoadShaderIndex shader, bool resolution_scaled) const {
    if (shader == LoadShaderIndex::kNone) return VK_NULL_HANDLE;
    return pipelines_[static_cast<size_t>(shader)][resolution_scaled].get();
  }

 private:
  Unique<VkPipelineLayout> layout_;
  std::array<std::array<Unique<VkPipeline>, 2>, kLoadShaderCount> pipelines_;
};

}  // namespace qor::graphics::vulkan
