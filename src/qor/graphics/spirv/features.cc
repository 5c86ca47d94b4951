/*
 * Describes what shaders may use, either as a fixed extreme or from a Vulkan device, and derives
 * from it how constant blocks are declared and bound. The three Constants functions have to agree,
 * or a shader's blocks would not match its descriptors.
 */
#include "qor/graphics/spirv/features.h"

#include "qor/ui/vulkan/constant_buffers.h"
#include "qor/ui/vulkan/device.h"

namespace qor::graphics {
namespace {

uint32_t GetSpirvVersion(const ui::vulkan::VulkanDevice& device) {
  // The newest wins: Vulkan 1.2 brings SPIR-V 1.5 and 1.1 brings 1.3, but a 1.1 device with the
  // extension gets 1.4.
  const uint32_t api_version = device.properties().apiVersion;
  if (api_version >= VK_API_VERSION_1_2) return kSpirv1_5;
  if (device.extensions().KHR_spirv_1_4) return kSpirv1_4;
  return api_version >= VK_API_VERSION_1_1 ? kSpirv1_3 : kSpirv1_0;
}

}  // namespace

// The smaller buffer range is 128 MiB. Constants stay in uniform buffers even with everything
// enabled, since storage buffers are a choice for certain drivers and not a capability.
SpirvFeatures::SpirvFeatures(bool all)
    : spirv_version(all ? kSpirv1_5 : kSpirv1_0),
      max_storage_buffer_range(all ? UINT32_MAX : 128u << 20),
      full_draw_index_uint32(all),
      vertex_pipeline_stores_and_atomics(all),
      fragment_stores_and_atomics(all),
      clip_distance(all),
      cull_distance(all),
      image_view_format_swizzle(all),
      signed_zero_inf_nan_preserve_float32(all),
      denorm_flush_to_zero_float32(all),
      rounding_mode_rte_float32(all),
      fragment_shader_sample_interlock(all),
      demote_to_helper_invocation(all),
      sample_rate_shading(all),
      static_fetch_constant_indexes(all),
      constants_in_storage_buffers(false) {}

// The device must not be null. The members have no default values, so a new one has to be set here
// too.
SpirvFeatures::SpirvFeatures(const ui::vulkan::VulkanDevice* device)
    : spirv_version(GetSpirvVersion(*device)) {
  const ui::vulkan::VulkanDevice::Properties& properties = device->properties();
  max_storage_buffer_range = properties.maxStorageBufferRange;
  full_draw_index_uint32 = properties.fullDrawIndexUint32;
  vertex_pipeline_stores_and_atomics = properties.vertexPipelineStoresAndAtomics;
  fragment_stores_and_atomics = properties.fragmentStoresAndAtomics;
  clip_distance = properties.shaderClipDistance;
  cull_distance = properties.shaderCullDistance;
  image_view_format_swizzle = properties.imageViewFormatSwizzle;
  signed_zero_inf_nan_preserve_float32 = properties.shaderSignedZeroInfNanPreserveFloat32;
  denorm_flush_to_zero_float32 = properties.shaderDenormFlushToZeroFloat32;
  rounding_mode_rte_float32 = properties.shaderRoundingModeRTEFloat32;
  fragment_shader_sample_interlock = properties.fragmentShaderSampleInterlock;
  demote_to_helper_invocation = properties.shaderDemoteToHelperInvocation;
  sample_rate_shading = properties.sampleRateShading;
  static_fetch_constant_indexes = properties.deviceType != VK_PHYSICAL_DEVICE_TYPE_CPU;
  constants_in_storage_buffers = ui::vulkan::ConstantsInStorageBuffers(
      properties.vendorID, properties.deviceType, properties.driverVersion);
}

spv::StorageClass ConstantsStorageClass(const SpirvFeatures& features) {
  // The StorageBuffer class is core from SPIR-V 1.3 on. Before that, a storage buffer is a Uniform
  // block decorated as BufferBlock, which ConstantsBlockDecoration supplies.
  if (!features.constants_in_storage_buffers || features.spirv_version < kSpirv1_3) {
    return spv::StorageClassUniform;
  }
  return spv::StorageClassStorageBuffer;
}

spv::Decoration ConstantsBlockDecoration(const SpirvFeatures& features) {
  return features.constants_in_storage_buffers && features.spirv_version < kSpirv1_3
             ? spv::DecorationBufferBlock
             : spv::DecorationBlock;
}

VkDescriptorType ConstantsDescriptorType(const SpirvFeatures& features) {
  // The descriptor type depends only on the kind of buffer, not on the SPIR-V version.
  return features.constants_in_storage_buffers ? VK_DESCRIPTOR_TYPE_STORAGE_BUFFER
                                               : VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
}

}  // namespace qor::graphics
