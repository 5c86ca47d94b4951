// The Vulkan entry points, as tables filled at run time. The loader is opened by name rather than
// linked, so the runtime also starts on a machine that has none.
#pragma once

#include <vulkan/vulkan_core.h>

// Lists commands that are looked up for an instance. The argument X is a macro applied to each
// name, so one list can declare fields or do other work per command. An entry needs a PFN_ type in
// vulkan_core.h, which leaves out commands from the platform-specific headers. vkGetDeviceProcAddr
// stands here because the device table is loaded through it, and vkSetDebugUtilsObjectNameEXT
// because its extension belongs to the instance, although it takes a device. Every line but the
// last ends in a backslash.
#define QOR_VULKAN_INSTANCE_FUNCTIONS(X)       \
  X(vkCreateDebugUtilsMessengerEXT)            \
  X(vkCreateDevice)                            \
  X(vkDestroyDebugUtilsMessengerEXT)           \
  X(vkDestroyInstance)                         \
  X(vkDestroySurfaceKHR)                       \
  X(vkEnumerateDeviceExtensionProperties)      \
  X(vkEnumeratePhysicalDevices)                \
  X(vkGetDeviceProcAddr)                       \
  X(vkGetPhysicalDeviceFeatures2)              \
  X(vkGetPhysicalDeviceFormatProperties)       \
  X(vkGetPhysicalDeviceImageFormatProperties)  \
  X(vkGetPhysicalDeviceMemoryProperties)       \
  X(vkGetPhysicalDeviceProperties)             \
  X(vkGetPhysicalDeviceProperties2)            \
  X(vkGetPhysicalDeviceQueueFamilyProperties)  \
  X(vkGetPhysicalDeviceSurfaceCapabilitiesKHR) \
  X(vkGetPhysicalDeviceSurfaceFormatsKHR)      \
  X(vkGetPhysicalDeviceSurfacePresentModesKHR) \
  X(vkGetPhysicalDeviceSurfaceSupportKHR)      \
  X(vkSetDebugUtilsObjectNameEXT)

// Lists commands that are looked up for one device. It is expanded twice, in DeviceFunctions to
// declare the pointers and in VulkanDevice::CreateDevice to load them, so a new line here is all
// that a new command needs. The spelling matters, because the name itself is the string passed to
// the lookup: the rendering commands keep their KHR suffix to match the extension that the device
// enables, while vkWaitSemaphores and vkResetQueryPool go by their core names, which exist from
// Vulkan 1.2 on.
#define QOR_VULKAN_DEVICE_FUNCTIONS(X) \
  X(vkAcquireNextImageKHR)             \
  X(vkAllocateCommandBuffers)          \
  X(vkAllocateDescriptorSets)          \
  X(vkAllocateMemory)                  \
  X(vkBeginCommandBuffer)              \
  X(vkBindBufferMemory)                \
  X(vkBindImageMemory)                 \
  X(vkCmdBeginQuery)                   \
  X(vkCmdBeginRenderPass)              \
  X(vkCmdBeginRenderingKHR)            \
  X(vkCmdBindDescriptorSets)           \
  X(vkCmdBindIndexBuffer)              \
  X(vkCmdBindPipeline)                 \
  X(vkCmdBindVertexBuffers)            \
  X(vkCmdBlitImage)                    \
  X(vkCmdClearAttachments)             \
  X(vkCmdClearColorImage)              \
  X(vkCmdClearDepthStencilImage)       \
  X(vkCmdCopyBuffer)                   \
  X(vkCmdCopyBufferToImage)            \
  X(vkCmdCopyImage)                    \
  X(vkCmdCopyImageToBuffer)            \
  X(vkCmdCopyQueryPoolResults)         \
  X(vkCmdDispatch)                     \
  X(vkCmdDispatchIndirect)             \
  X(vkCmdDraw)                         \
  X(vkCmdDrawIndexed)                  \
  X(vkCmdDrawIndirect)                 \
  X(vkCmdEndQuery)                     \
  X(vkCmdEndRenderPass)                \
  X(vkCmdEndRenderingKHR)              \
  X(vkCmdFillBuffer)                   \
  X(vkCmdPipelineBarrier)              \
  X(vkCmdPushConstants)                \
  X(vkCmdResetQueryPool)               \
  X(vkCmdResolveImage)                 \
  X(vkCmdSetBlendConstants)            \
  X(vkCmdSetDepthBias)                 \
  X(vkCmdSetScissor)                   \
  X(vkCmdSetStencilCompareMask)        \
  X(vkCmdSetStencilReference)          \
  X(vkCmdSetStencilWriteMask)          \
  X(vkCmdSetViewport)                  \
  X(vkCmdUpdateBuffer)                 \
  X(vkCmdWriteTimestamp)               \
  X(vkCreateBuffer)                    \
  X(vkCreateBufferView)                \
  X(vkCreateCommandPool)               \
  X(vkCreateComputePipelines)          \
  X(vkCreateDescriptorPool)            \
  X(vkCreateDescriptorSetLayout)       \
  X(vkCreateFence)                     \
  X(vkCreateFramebuffer)               \
  X(vkCreateGraphicsPipelines)         \
  X(vkCreateImage)                     \
  X(vkCreateImageView)                 \
  X(vkCreatePipelineCache)             \
  X(vkCreatePipelineLayout)            \
  X(vkCreateQueryPool)                 \
  X(vkCreateRenderPass)                \
  X(vkCreateSampler)                   \
  X(vkCreateSemaphore)                 \
  X(vkCreateShaderModule)              \
  X(vkCreateSwapchainKHR)              \
  X(vkDestroyBuffer)                   \
  X(vkDestroyBufferView)               \
  X(vkDestroyCommandPool)              \
  X(vkDestroyDescriptorPool)           \
  X(vkDestroyDescriptorSetLayout)      \
  X(vkDestroyDevice)                   \
  X(vkDestroyFence)                    \
  X(vkDestroyFramebuffer)              \
  X(vkDestroyImage)                    \
  X(vkDestroyImageView)                \
  X(vkDestroyPipeline)                 \
  X(vkDestroyPipelineCache)            \
  X(vkDestroyPipelineLayout)           \
  X(vkDestroyQueryPool)                \
  X(vkDestroyRenderPass)               \
  X(vkDestroySampler)                  \
  X(vkDestroySemaphore)                \
  X(vkDestroyShaderModule)             \
  X(vkDestroySwapchainKHR)             \
  X(vkDeviceWaitIdle)                  \
  X(vkEndCommandBuffer)                \
  X(vkFlushMappedMemoryRanges)         \
  X(vkFreeDescriptorSets)              \
  X(vkFreeMemory)                      \
  X(vkGetBufferMemoryRequirements)     \
  X(vkGetDeviceQueue)                  \
  X(vkGetFenceStatus)                  \
  X(vkGetImageMemoryRequirements)      \
  X(vkGetPipelineCacheData)            \
  X(vkGetQueryPoolResults)             \
  X(vkGetSemaphoreCounterValue)        \
  X(vkGetSwapchainImagesKHR)           \
  X(vkInvalidateMappedMemoryRanges)    \
  X(vkMapMemory)                       \
  X(vkQueueBindSparse)                 \
  X(vkQueuePresentKHR)                 \
  X(vkQueueSubmit)                     \
  X(vkQueueWaitIdle)                   \
  X(vkResetCommandPool)                \
  X(vkResetDescriptorPool)             \
  X(vkResetFences)                     \
  X(vkResetQueryPool)                  \
  X(vkUnmapMemory)                     \
  X(vkUpdateDescriptorSets)            \
  X(vkWaitForFences)                   \
  X(vkWaitSemaphores)

namespace qor::ui::vulkan {

// Turns vkCreateFence into `PFN_vkCreateFence vkCreateFence = nullptr;`. The semicolon is part of
// the macro because the lists put nothing between their entries. It is undefined again after the
// two tables, so it does not reach the files that include this one.
#define QOR_VULKAN_FUNCTION_POINTER(name) PFN_##name name = nullptr;

// In both tables the entries of an extension that is not enabled may be null.
struct InstanceFunctions {
  // Stands outside the list because it is the entry point through which the other instance
  // commands are found, so it has to be there before them.
  PFN_vkGetInstanceProcAddr vkGetInstanceProcAddr = nullptr;
  QOR_VULKAN_INSTANCE_FUNCTIONS(QOR_VULKAN_FUNCTION_POINTER)
};

// These pointers come from vkGetDeviceProcAddr and hold for that one device and its queues and
// command buffers; they must not be called with objects of another device. All are null until
// VulkanDevice::CreateDevice has succeeded, so nothing can be called through the table before
// then.
struct DeviceFunctions {
  QOR_VULKAN_DEVICE_FUNCTIONS(QOR_VULKAN_FUNCTION_POINTER)
};

#undef QOR_VULKAN_FUNCTION_POINTER

}  // namespace qor::ui::vulkan
