/*
 * Makes chosen Vulkan calls fail while presentation objects are set up, then checks the log
 * messages and what is still usable. The hooks are plain functions that share their state through
 * globals. A test saves the device's function table in g_real, puts hooks into the table, runs an
 * Initialize and copies g_real back. The hooks forward to g_real, so it has to be filled before
 * they are installed, or they would call themselves.
 */
#include <gmock/gmock.h>

#include "qor/graphics/vulkan/present/gamma_ramp_buffer.h"
#include "qor/graphics/vulkan/present/presentation_resources.h"
#include "tests/support/log_capture.h"
#include "tests/support/vulkan/test_device.h"
#include "tests/support/vulkan_textures/texture_rig.h"

namespace qor::graphics::vulkan {
namespace {

// CreateBuffer knows the upload buffer by this exact size together with its usage. If the ramps
// ask for another size, the hooks no longer match it and neither failure is provoked.
constexpr VkDeviceSize kUploadSize = 3 * 2560;

ui::vulkan::DeviceFunctions g_real;
bool g_refuse_upload_buffer;
VkBuffer g_upload_buffer;
VkDeviceMemory g_upload_memory;

// The CPU may never write the ramps' own buffer, so that they take the upload buffer.
VkResult CreateBuffer(VkDevice device, const VkBufferCreateInfo* info,
                      const VkAllocationCallbacks* allocator, VkBuffer* buffer) {
  const bool upload = info->usage == VK_BUFFER_USAGE_TRANSFER_SRC_BIT && info->size == kUploadSize;
  if (info->usage == VK_BUFFER_USAGE_UNIFORM_TEXEL_BUFFER_BIT || (upload && g_refuse_upload_buffer))
    return VK_ERROR_OUT_OF_DEVICE_MEMORY;
  const VkResult result = g_real.vkCreateBuffer(device, info, allocator, buffer);
  if (upload) g_upload_buffer = *buffer;
  return result;
}

VkResult BindBufferMemory(VkDevice device, VkBuffer buffer, VkDeviceMemory memory,
                          VkDeviceSize offset) {
  // A buffer's memory is known only when the two are bound, so this is where MapMemory learns
  // which memory to refuse.
  if (buffer == g_upload_buffer) g_upload_memory = memory;
  return g_real.vkBindBufferMemory(device, buffer, memory, offset);
}

VkResult MapMemory(VkDevice device, VkDeviceMemory memory, VkDeviceSize offset, VkDeviceSize size,
                   VkMemoryMapFlags flags, void** data) {
  if (memory == g_upload_memory) return VK_ERROR_MEMORY_MAP_FAILED;
  return g_real.vkMapMemory(device, memory, offset, size, flags, data);
}

TEST(VulkanPresentation, AFailedGammaRampUploadBufferSaysWhetherItWasMadeOrMapped) {
  test::VulkanTestDevice gpu;
  test::TextureRig rig(gpu.device());
  g_real = gpu.device().functions();
  for (const auto& [refuse_buffer, message] :
       {std::pair{true, "Failed to create the gamma ramp upload buffer"},
        std::pair{false, "Failed to map the gamma ramp upload buffer"}}) {
    SCOPED_TRACE(message);
    // True makes the creation itself fail; false lets the buffer be made, so that mapping is the
    // first step to fail.
    g_refuse_upload_buffer = refuse_buffer;
    g_upload_buffer = VK_NULL_HANDLE;
    g_upload_memory = VK_NULL_HANDLE;
    ui::vulkan::DeviceFunctions& functions = gpu.device().functions();
    functions.vkCreateBuffer = CreateBuffer;
    functions.vkBindBufferMemory = BindBufferMemory;
    functions.vkMapMemory = MapMemory;
    test::LogCapture log;
    GammaRampBuffer ramps(rig.services);
    EXPECT_FALSE(ramps.Initialize());
    // Put back before ramps leaves scope, so that its destructor runs with the real functions.
    functions = g_real;
    EXPECT_THAT(log.lines(), testing::ElementsAre(message));
  }
}

// Whether the SPIR-V's entry point is a compute shader.
bool IsCompute(std::span<const uint32_t> spirv) {
  constexpr uint32_t kEntryPoint = 15, kGlCompute = 5;
  // Five header words come before the instructions. The first word of an instruction has its
  // length in the upper half and its opcode in the lower, so 0x0005000F is five words of opcode
  // 15. A length of zero would never advance and ends the loop.
  for (size_t at = 5; at < spirv.size() && spirv[at] >> 16 != 0; at += spirv[at] >> 16) {
    if ((spirv[at] & 0xFFFF) == kEntryPoint) return spirv[at + 1] == kGlCompute;
  }
  return false;
}

VkResult CreateGraphicsModuleOnly(VkDevice device, const VkShaderModuleCreateInfo* info,
                                  const VkAllocationCallbacks* allocator, VkShaderModule* module) {
  if (IsCompute({info->pCode, info->codeSize / 4})) return VK_ERROR_OUT_OF_DEVICE_MEMORY;
  return g_real.vkCreateShaderModule(device, info, allocator, module);
}

TEST(VulkanPresentation, ARedBlueFallbackWhoseModuleFailsSaysSoAndLeavesItsPipelineNull) {
  test::VulkanTestDevice gpu;
  test::TextureRig rig(gpu.device());
  GammaRampBuffer ramps(rig.services);
  ASSERT_TRUE(ramps.Initialize());
  g_real = gpu.device().functions();
  // Changed before the resources are built, so that their setup sees a device without the swizzle.
  gpu.device().properties().imageViewFormatSwizzle = false;
  gpu.device().functions().vkCreateShaderModule = CreateGraphicsModuleOnly;
  test::LogCapture log;
  PresentationResources resources(gpu.device());
  ASSERT_TRUE(resources.Initialize(ramps.views()));
  gpu.device().functions() = g_real;

  for (const char* name :
       {"swap gamma table compute red/blue fallback", "swap gamma PWL compute red/blue fallback",
        "swap gamma table FXAA-luma compute red/blue fallback",
        "swap gamma PWL FXAA-luma compute red/blue fallback"}) {
    EXPECT_TRUE(log.Has(fmt::format("Failed to create {} shader module", name))) << name;
  }
  // A module that fails is reported once, with no second message about the pipeline that needed
  // it.
  EXPECT_FALSE(log.Has("compute red/blue fallback pipeline"));
  for (const bool pwl : {false, true}) {
    EXPECT_EQ(resources.compute_pipeline({.pwl = pwl, .swap_red_blue = true}), VK_NULL_HANDLE);
    EXPECT_NE(resources.graphics_pipeline({.pwl = pwl, .swap_red_blue = true}), VK_NULL_HANDLE);
  }
}

}  // namespace
}  // namespace qor::graphics::vulkan
