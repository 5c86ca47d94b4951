/*
 * Creates a Vulkan Memory Allocator for a `VulkanDevice` and returns it in a smart pointer whose
 * deleter destroys it.
 */
#include "qor/ui/vulkan/vma.h"

#include "qor/logging/log.h"

namespace qor::ui::vulkan {

UniqueVmaAllocator CreateVmaAllocator(const VulkanDevice& device, bool externally_synchronized) {
  // Read only while `vmaCreateAllocator` runs, so a local is enough.
  const VmaVulkanFunctions functions{
      .vkGetInstanceProcAddr = device.instance().functions().vkGetInstanceProcAddr,
      .vkGetDeviceProcAddr = device.instance().functions().vkGetDeviceProcAddr,
  };
  VmaAllocatorCreateInfo info{
      .physicalDevice = device.physical_device(),
      .device = device.device(),
      .pVulkanFunctions = &functions,
      .instance = device.instance().instance(),
      .vulkanApiVersion = VulkanInstance::kMinApiVersion,
  };
  if (externally_synchronized) info.flags |= VMA_ALLOCATOR_CREATE_EXTERNALLY_SYNCHRONIZED_BIT;
  // Has no value until creation succeeds, so it is wrapped only after the check.
  VmaAllocator allocator;
  if (vmaCreateAllocator(&info, &allocator) != VK_SUCCESS) {
    QOR_LOG_ERROR("Failed to create the Vulkan memory allocator");
    return nullptr;
  }
  return UniqueVmaAllocator(allocator);
}

}  // namespace qor::ui::vulkan
