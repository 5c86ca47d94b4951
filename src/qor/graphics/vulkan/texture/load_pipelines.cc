/*
 * Builds a compute pipeline for each load shader asked for, and a second for scaled resolution
 * where wanted and available, all on one shared layout that is made first.
 */
#include "qor/graphics/vulkan/texture/load_pipelines.h"

#include "qor/base/bits.h"
#include "qor/graphics/vulkan/services/descriptors.h"
#include "qor/logging/log.h"

namespace qor::graphics::vulkan {

bool TextureLoadPipelines::Initialize(const VulkanDevice& device,
                                      VkDescriptorSetLayout buffer_set_layout,
                                      uint64_t needed_shaders, bool with_scaled) {
  // Set 0 is the destination and set 1 the source, and each is one storage buffer, so one set
  // layout serves both.
  const VkDescriptorSetLayout set_layouts[] = {buffer_set_layout, buffer_set_layout};
  const VkPushConstantRange constants{VK_SHADER_STAGE_COMPUTE_BIT, 0, sizeof(TextureLoadConstants)};
  layout_ = CreatePipelineLayout(device, set_layouts, {&constants, 1});
  if (!layout_) {
    QOR_GPU_LOG_ERROR("VulkanTexture: Failed to create the texture load pipeline layout");
    return false;
  }
  // Bit n asks for shader n, so 0b101 creates 0 and 2.
  for (const uint32_t index : SetBits(needed_shaders)) {
    for (const bool scaled : {false, true}) {
      const LoadShaderModule module = GetLoadShaderModule(LoadShaderIndex{index}, scaled);
      // The entry stays null here, which Get passes on to its caller.
      if (scaled && (!with_scaled || module.code.empty())) continue;
      auto& pipeline = pipelines_[index][scaled];
      pipeline = util::CreateComputePipeline(device, layout_.get(), module.code);
      if (!pipeline) {
        QOR_GPU_LOG_ERROR(
            "VulkanTextureCache: Failed to create the {}texture loading pipeline for shader {}",
            scaled ? "resolution-scaled " : "", index);
        return false;
      }
    }
  }
  return true;
}

}  // namespace qor::graphics::vulkan
