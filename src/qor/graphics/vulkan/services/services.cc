/*
 * Works out once, from the device's features, which pipeline and shader stages guest shaders can
 * run in, and ties the helpers to the submissions. The tessellation stages are named only where
 * the device has the feature, since Vulkan forbids them in masks otherwise.
 */
#include "qor/graphics/vulkan/services/services.h"

#include "qor/graphics/vulkan/services/flags.h"

namespace qor::graphics::vulkan {
namespace {

VkPipelineStageFlags GuestPipelineStages(const VulkanDevice& device) {
  VkPipelineStageFlags stages =
      VK_PIPELINE_STAGE_VERTEX_SHADER_BIT | VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT;
  if (device.properties().tessellationShader) {
    stages |= VK_PIPELINE_STAGE_TESSELLATION_CONTROL_SHADER_BIT |
              VK_PIPELINE_STAGE_TESSELLATION_EVALUATION_SHADER_BIT;
  }
  return stages;
}

VkShaderStageFlags GuestVertexStages(const VulkanDevice& device) {
  VkShaderStageFlags stages = VK_SHADER_STAGE_VERTEX_BIT;
  if (device.properties().tessellationShader) {
    stages |=
        VK_SHADER_STAGE_TESSELLATION_CONTROL_BIT | VK_SHADER_STAGE_TESSELLATION_EVALUATION_BIT;
  }
  return stages;
}

}  // namespace

Services::Services(const VulkanDevice& vulkan_device)
    : device(vulkan_device),
      uses_dynamic_rendering(FLAGS_vulkan_dynamic_rendering.Get() &&
                             device.properties().dynamicRendering),
      guest_shader_pipeline_stages(GuestPipelineStages(device)),
      guest_shader_vertex_stages(GuestVertexStages(device)) {
  // Observers added after this one are told after it, so they find the bound state already reset
  // and the descriptors reclaimed.
  submissions.AddObserver(*this);
}

void Services::ClearCache() {
  scratch.DestroyScratchBuffer();
  submissions.ClearCache();
  descriptors.ClearTransientDescriptorPools();
}

}  // namespace qor::graphics::vulkan
