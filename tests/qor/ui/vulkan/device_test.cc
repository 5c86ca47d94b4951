#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>

#include "qor/ui/vulkan/vma.h"
#include "tests/support/log_capture.h"
#include "tests/support/newer_driver.h"
#include "tests/support/vulkan/test_device.h"

namespace qor::ui::vulkan {
namespace {

TEST(VulkanProviderTest, ReportsOnlyEnabledFeatures) {
  test::VulkanTestDevice gpu;
  EXPECT_TRUE(gpu.device().properties().fragmentStoresAndAtomics);
  EXPECT_TRUE(gpu.device().properties().dynamicRendering);
  EXPECT_TRUE(gpu.device().properties().scalarBlockLayout);
  EXPECT_FALSE(gpu.device().properties().multiViewport);
  EXPECT_GE(gpu.device().properties().maxStorageBufferRange, 128u << 20);
  EXPECT_TRUE(CreateVmaAllocator(gpu.device(), true));

  const auto plain = VulkanProvider::Create(false, false);
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->device().properties().fragmentStoresAndAtomics);
  EXPECT_FALSE(plain->device().properties().dynamicRendering);
  EXPECT_EQ(plain->device().queue_family_sparse_binding(), VulkanDevice::kNoQueueFamily);
}

TEST(VulkanProviderNewerDriver, EnablesInterlockAndSparseBuffers) {
  if (!test::RunHereOnTheNewerDriver()) return;
  test::VulkanTestDevice gpu;
  EXPECT_TRUE(gpu.device().properties().fragmentShaderPixelInterlock);
  ASSERT_TRUE(gpu.device().properties().sparseResidencyBuffer);
  EXPECT_TRUE(gpu.device().AcquireQueue(gpu.device().queue_family_sparse_binding(), 0).queue);
}

TEST(VulkanProviderTest, SaysSoWhenThereIsNoDriver) {
  test::ScopedEnv no_driver("VK_ICD_FILENAMES", "/nonexistent.json");
  test::LogCapture log;
  EXPECT_FALSE(VulkanProvider::Create(true, true));
  EXPECT_TRUE(log.Has("No working Vulkan driver"));
}

TEST(VulkanProviderTest, ChoosesForItselfWhenTheNamedDeviceIsMissing) {
  test::ScopedFlag device("vulkan_device", "99");
  test::LogCapture log;
  EXPECT_TRUE(VulkanProvider::Create(false, false));
  EXPECT_TRUE(log.Has("vulkan_device is 99"));
}

TEST(VulkanValidationTest, AMissingBarrierFailsTheTest) {
  test::VulkanTestDevice gpu;
  const auto buffer = gpu.HostBuffer(16, VK_BUFFER_USAGE_TRANSFER_DST_BIT);
  const auto fill_twice = [&](VkCommandBuffer commands) {
    gpu.vk().vkCmdFillBuffer(commands, buffer.buffer.get(), 0, 16, 1);
    gpu.vk().vkCmdFillBuffer(commands, buffer.buffer.get(), 0, 16, 2);
  };
  EXPECT_NONFATAL_FAILURE(gpu.Submit(fill_twice), "SYNC-HAZARD");
}

// Hands the instance's messengers a message as a newer layer does, with its check apart.
void SendLayerMessage(const VulkanInstance& instance, const char* check, const char* text) {
  const auto submit =
      reinterpret_cast<PFN_vkSubmitDebugUtilsMessageEXT>(instance.functions().vkGetInstanceProcAddr(
          instance.instance(), "vkSubmitDebugUtilsMessageEXT"));
  ASSERT_TRUE(submit);
  const VkDebugUtilsMessengerCallbackDataEXT data{
      .sType = VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CALLBACK_DATA_EXT,
      .pMessageIdName = check,
      .pMessage = text,
  };
  submit(instance.instance(), VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT,
         VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT, &data);
}

// The layer's own timeout is told on the case's output and fails nothing; an error whose text
// quotes the timeout's check, and names its own only in its link, fails the case.
TEST(VulkanValidationTest, TheLayersOwnTimeoutIsToldAndFailsNothing) {
  test::VulkanTestDevice gpu;
  const VulkanInstance& instance = gpu.provider().instance();
  testing::internal::CaptureStdout();
  SendLayerMessage(instance, "INTERNAL-ERROR-VkFence-state-timeout",
                   "vkWaitForFences(): The Validation Layers hit a timeout waiting for fence state "
                   "to update (this is most likely a validation bug).");
  const std::string told = testing::internal::GetCapturedStdout();
  EXPECT_THAT(told, testing::HasSubstr("(1 so far)"));
  EXPECT_THAT(told, testing::HasSubstr("[ INTERNAL-ERROR-VkFence-state-timeout ] vkWaitForFences"));
  EXPECT_NONFATAL_FAILURE(
      SendLayerMessage(instance, "VUID-vkWaitForFences-pFences-parameter",
                       "vkWaitForFences(): pFences[0] VkFence 0x2a"
                       "[ INTERNAL-ERROR-VkFence-state-timeout ] is not a fence.\n"
                       "The Vulkan spec states: pFences must be valid "
                       "(https://docs.vulkan.org/spec/latest/chapters/synchronization.html"
                       "#VUID-vkWaitForFences-pFences-parameter)"),
      "is not a fence");
}

TEST(VulkanUtilTest, ChoosesTheLowestSuitableMemoryType) {
  using enum util::MemoryPurpose;
  const VulkanDevice::MemoryTypes types{
      .device_local = 0b10010, .host_visible = 0b11100, .host_cached = 0b00100};
  const struct {
    uint32_t allowed;
    util::MemoryPurpose purpose;
    uint32_t expected;
  } cases[] = {
      {0b11111, kDeviceLocal, 1},
      {0b01101, kDeviceLocal, 0},
      {0b11111, kUpload, 3},
      {0b00111, kUpload, 2},
      {0b11111, kReadback, 2},
      {0b11011, kReadback, 3},
      {0b00011, kUpload, util::kNoMemoryType},
      {0, kDeviceLocal, util::kNoMemoryType},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(util::ChooseMemoryType(types, c.allowed, c.purpose), c.expected) << c.allowed;
  }
}

TEST(VulkanUtilTest, FlushesWholeAtomsOfNonCoherentMemoryOnly) {
  static std::vector<std::pair<VkDeviceSize, VkDeviceSize>> flushed;
  test::VulkanTestDevice gpu;
  gpu.device().properties().nonCoherentAtomSize = 64;
  gpu.device().functions().vkFlushMappedMemoryRanges = [](VkDevice, uint32_t,
                                                          const VkMappedMemoryRange* range) {
    flushed.emplace_back(range->offset, range->size);
    return VK_SUCCESS;
  };
  const util::DedicatedAllocation allocation{.memory_type = 0, .memory_size = 200};
  gpu.device().memory_types().host_coherent = 1;
  util::FlushMappedMemoryRange(gpu.device(), allocation);
  gpu.device().memory_types().host_coherent = 0;
  util::FlushMappedMemoryRange(gpu.device(), allocation, 70, 10);
  util::FlushMappedMemoryRange(gpu.device(), allocation, 190, 5);
  util::FlushMappedMemoryRange(gpu.device(), allocation, 10, 0);
  EXPECT_EQ(flushed, (decltype(flushed){{64, 64}, {128, 72}}));
}

TEST(VulkanUtilTest, AFailedAllocationLeavesNothingBehind) {
  test::VulkanTestDevice gpu;  // Reports the buffer at its end, should it leak.
  gpu.device().memory_types().host_visible = 0;
  EXPECT_FALSE(util::CreateDedicatedAllocationBuffer(
      gpu.device(), 64, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, util::MemoryPurpose::kUpload));
}

}  // namespace
}  // namespace qor::ui::vulkan
