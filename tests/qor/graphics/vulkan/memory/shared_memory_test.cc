#include <gmock/gmock.h>

#include <numeric>

#include "tests/support/log_capture.h"
#include "tests/support/vulkan/test_device.h"
#include "tests/support/vulkan_textures/texture_rig.h"

namespace qor::graphics::vulkan {
namespace {

using testing::ElementsAre;

constexpr uint32_t kPage = 4096;
// A little below the border between the first two of four bindings.
constexpr uint32_t kStart = (128 << 20) - 3 * kPage;

PFN_vkCmdCopyBuffer real_copy_buffer;
VkDeviceSize copied_bytes;

void CountCopy(VkCommandBuffer commands, VkBuffer from, VkBuffer to, uint32_t count,
               const VkBufferCopy* regions) {
  for (const VkBufferCopy& region : std::span(regions, count)) copied_bytes += region.size;
  real_copy_buffer(commands, from, to, count, regions);
}

class VulkanSharedMemoryTest : public testing::Test {
 protected:
  VulkanSharedMemoryTest() {
    real_copy_buffer = std::exchange(gpu_.device().functions().vkCmdCopyBuffer, CountCopy);
  }

  // The bytes that the request uploads.
  VkDeviceSize Request(uint32_t start, uint32_t length) {
    copied_bytes = 0;
    EXPECT_TRUE(rig_.shared_memory.RequestRange(start, length));
    rig_.shared_memory.Use(VulkanSharedMemory::Usage::kSourceRead);
    rig_.FinishFrame();
    return copied_bytes;
  }

  std::vector<uint8_t> OnDevice(uint32_t start, uint32_t length) {
    return gpu_.ReadBuffer(rig_.shared_memory.buffer(), start, length);
  }

  void UploadsOnlyWhatWasWritten() {
    // More than two upload pages.
    constexpr uint32_t kLength = 5 << 20;
    const std::span words(rig_.guest.Guest<uint32_t>(kStart), kLength / 4);
    std::iota(words.begin(), words.end(), 1);
    const auto matches = [&] {
      return std::ranges::equal(OnDevice(kStart, kLength),
                                std::span(rig_.guest.Guest(kStart), kLength));
    };
    EXPECT_EQ(Request(kStart, kLength), kLength);
    EXPECT_TRUE(matches());
    EXPECT_EQ(Request(kStart, kLength), 0u);

    rig_.shared_memory.MemoryInvalidationCallback(kStart + 3 * kPage - 1, 2, /*exact=*/true);
    EXPECT_EQ(Request(kStart, kLength), 2 * kPage);
    words[words.size() / 2] = 0;
    EXPECT_LE(Request(kStart, kLength), PageBitmap::kPagesPerWord * kPage);
    EXPECT_TRUE(matches());
  }

  test::LogCapture log_;
  test::VulkanTestDevice gpu_;
  test::TextureRig rig_{gpu_.device()};
};

TEST_F(VulkanSharedMemoryTest, UploadsOnlyWhatWasWritten) { UploadsOnlyWhatWasWritten(); }

TEST_F(VulkanSharedMemoryTest, WhatTheGpuWroteSurvivesAWriteToTheNextPage) {
  *rig_.guest.Guest(kStart) = 7;
  Request(kStart, 2 * kPage);
  rig_.shared_memory.RangeWrittenByGpu(kStart, kPage);
  gpu_.Submit([&](VkCommandBuffer commands) {
    gpu_.vk().vkCmdFillBuffer(commands, rig_.shared_memory.buffer(), kStart, kPage, 0x55555555);
  });
  *rig_.guest.Guest(kStart + kPage) = 9;
  Request(kStart, 2 * kPage);
  EXPECT_THAT(OnDevice(kStart + kPage - 1, 2), ElementsAre(0x55, 9));
}

using VulkanSharedMemoryOnNewerDriver = VulkanSharedMemoryTest;

TEST_F(VulkanSharedMemoryOnNewerDriver, SparseMemoryIsBoundBeforeTheUpload) {
  ASSERT_FALSE(log_.Has("sparse binding is not used"));
  UploadsOnlyWhatWasWritten();
}

}  // namespace
}  // namespace qor::graphics::vulkan
