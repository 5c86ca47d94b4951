/*
 * Creates a translation's shader module at the first request and keeps it for the calls that
 * follow.
 */
#include "qor/graphics/vulkan/pipeline/shader.h"

#include "qor/graphics/vulkan/services/device.h"
#include "qor/logging/log.h"

namespace qor::graphics::vulkan {

VkShaderModule VulkanShader::VulkanTranslation::GetOrCreateShaderModule() {
  if (!is_valid() || module_) return module_.get();
  module_ = util::CreateShaderModule(shader().device_, translated_words());
  if (!module_) {
    QOR_GPU_LOG_ERROR(
        "VulkanShader::VulkanTranslation: Failed to create a Vulkan shader module for shader "
        "{:016X} modification {:016X}",
        shader().ucode_data_hash(), modification());
    // Later calls then stop at the first test and return null, so a bad translation is neither
    // retried nor logged again.
    MakeInvalid();
  }
  return module_.get();
}

}  // namespace qor::graphics::vulkan
