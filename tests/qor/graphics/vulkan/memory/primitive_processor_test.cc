/*
 * Makes the Vulkan calls behind the built-in index buffer fail one at a time and checks how
 * `Initialize` reports it. The functions below stand in for entries of the device's function table
 * while `Initialize` runs, and `g_refused_usage` tells the one for buffers which creation to
 * refuse. Each round must return false, log a single message that names the failed step, and leave
 * no buffer handle behind.
 */
#include "qor/graphics/vulkan/memory/primitive_processor.h"

#include <gmock/gmock.h>

#include <string>

#include "tests/support/log_capture.h"
#include "tests/support/vulkan/test_device.h"
#include "tests/support/vulkan_textures/texture_rig.h"

namespace qor::graphics::vulkan {
namespace {

ui::vulkan::DeviceFunctions g_real_functions;
// The usage of the buffers that are not to be made.
VkBufferUsageFlags g_refused_usage = 0;

VkResult CreateBufferUnlessRefused(VkDevice device, const VkBufferCreateInfo* info,
                                   const VkAllocationCallbacks* allocator, VkBuffer* buffer) {
  // The usage must match exactly, so other buffers are still made. The mapping case sets 0, which
  // no valid buffer has, and so refuses none.
  if (info->usage == g_refused_usage) return VK_ERROR_OUT_OF_DEVICE_MEMORY;
  return g_real_functions.vkCreateBuffer(device, info, allocator, buffer);
}

VkResult RefuseToMap(VkDevice, VkDeviceMemory, VkDeviceSize, VkDeviceSize, VkMemoryMapFlags,
                     void**) {
  return VK_ERROR_MEMORY_MAP_FAILED;
}

struct BuiltinFailure {
  const char* step;
  VkBufferUsageFlags refused_usage;
  bool refuses_to_map;
  const char* message;
};

TEST(VulkanPrimitiveProcessor, EachFailureOfTheBuiltinIndexBufferSaysWhatFailed) {
  test::VulkanTestDevice gpu;
  test::TextureRig rig(gpu.device());
  // A copy of the whole table, taken before any entry is replaced; each round restores from it.
  g_real_functions = gpu.device().functions();
  for (const BuiltinFailure& failure : {
           BuiltinFailure{"GPU buffer",
                          VK_BUFFER_USAGE_INDEX_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                          false, "Failed to create the built-in index buffer GPU resource with "},
           BuiltinFailure{"upload buffer", VK_BUFFER_USAGE_TRANSFER_SRC_BIT, false,
                          "Failed to create the built-in index buffer upload resource with "},
           BuiltinFailure{"mapping", 0, true,
                          "Failed to map the built-in index buffer upload resource with "},
       }) {
    SCOPED_TRACE(failure.step);
    test::LogCapture log;
    g_refused_usage = failure.refused_usage;
    ui::vulkan::DeviceFunctions& functions = gpu.device().functions();
    functions.vkCreateBuffer = CreateBufferUnlessRefused;
    if (failure.refuses_to_map) functions.vkMapMemory = RefuseToMap;

    VulkanPrimitiveProcessor processor(rig.guest.regs, *rig.guest.memory, rig.shared_memory,
                                       rig.services);
    EXPECT_FALSE(processor.Initialize());
    // Restored before the processor is destroyed at the end of the round, and so that no
    // replacement reaches the next one.
    functions = g_real_functions;

    EXPECT_EQ(log.Count("Vulkan primitive processor: "), 1);
    EXPECT_TRUE(log.Has(std::string("Vulkan primitive processor: ") + failure.message));
    EXPECT_EQ(processor.builtin_index_buffer(), VK_NULL_HANDLE);
  }
}

}  // namespace
}  // namespace qor::graphics::vulkan
