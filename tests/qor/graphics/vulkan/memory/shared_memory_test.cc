/*
 * Checks which bytes the shared memory uploads and which barriers it records, by wrapping two
 * entries of the device's function table. The wrappers note what they see in globals and pass the
 * call on, so the work still happens and the buffer can be read back. `Request` and `BarriersOf`
 * clear their global, do one use and finish the frame, so each result covers that one call.
 */
#include <gmock/gmock.h>

#include <numeric>

#include "tests/support/log_capture.h"
#include "tests/support/newer_driver.h"
#include "tests/support/vulkan/test_device.h"
#include "tests/support/vulkan_textures/texture_rig.h"

namespace qor::graphics::vulkan {
namespace {

using testing::ElementsAre;
using testing::Pair;

constexpr uint32_t kPage = 4096;
// A little below the border between the first two of four bindings.
constexpr uint32_t kStart = (128 << 20) - 3 * kPage;

PFN_vkCmdCopyBuffer real_copy_buffer;
VkDeviceSize copied_bytes;

void CountCopy(VkCommandBuffer commands, VkBuffer from, VkBuffer to, uint32_t count,
               const VkBufferCopy* regions) {
  // An upload split over several regions or several copies still adds up to one total.
  for (const VkBufferCopy& region : std::span(regions, count)) copied_bytes += region.size;
  real_copy_buffer(commands, from, to, count, regions);
}

PFN_vkCmdPipelineBarrier real_pipeline_barrier;
// Offset and size of each buffer barrier recorded, of any buffer.
std::vector<std::tuple<VkBuffer, VkDeviceSize, VkDeviceSize>> buffer_barriers;

void NoteBarriers(VkCommandBuffer commands, VkPipelineStageFlags source,
                  VkPipelineStageFlags destination, VkDependencyFlags dependencies,
                  uint32_t memory_count, const VkMemoryBarrier* memory, uint32_t buffer_count,
                  const VkBufferMemoryBarrier* buffers, uint32_t image_count,
                  const VkImageMemoryBarrier* images) {
  for (const VkBufferMemoryBarrier& barrier : std::span(buffers, buffer_count)) {
    buffer_barriers.emplace_back(barrier.buffer, barrier.offset, barrier.size);
  }
  real_pipeline_barrier(commands, source, destination, dependencies, memory_count, memory,
                        buffer_count, buffers, image_count, images);
}

class VulkanSharedMemoryTest : public testing::Test {
 protected:
  VulkanSharedMemoryTest() {
    // The members are built by now, so what the rig records while it is set up goes past the
    // wrappers.
    auto& functions = gpu_.device().functions();
    real_copy_buffer = std::exchange(functions.vkCmdCopyBuffer, CountCopy);
    real_pipeline_barrier = std::exchange(functions.vkCmdPipelineBarrier, NoteBarriers);
  }

  // The bytes that the request uploads.
  VkDeviceSize Request(uint32_t start, uint32_t length) {
    copied_bytes = 0;
    EXPECT_TRUE(rig_.shared_memory.RequestRange(start, length));
    rig_.shared_memory.Use(VulkanSharedMemory::Usage::kSourceRead);
    rig_.FinishFrame();
    // Read after the frame is finished, so copies that reach the command buffer only then are
    // counted too.
    return copied_bytes;
  }

  // The ranges of the shared memory's barriers that this use queues.
  std::vector<std::pair<VkDeviceSize, VkDeviceSize>> BarriersOf(
      VulkanSharedMemory::Usage usage, VulkanSharedMemory::Range written = {}) {
    buffer_barriers.clear();
    rig_.shared_memory.Use(usage, written);
    rig_.services.barriers.SubmitBarriers(/*force_end_render_pass=*/true);
    rig_.FinishFrame();
    std::vector<std::pair<VkDeviceSize, VkDeviceSize>> ranges;
    for (const auto& [buffer, offset, size] : buffer_barriers) {
      // The hook sees the barriers of every buffer on the device, so those of others are dropped
      // here.
      if (buffer == rig_.shared_memory.buffer()) ranges.emplace_back(offset, size);
    }
    return ranges;
  }

  std::vector<uint8_t> OnDevice(uint32_t start, uint32_t length) {
    return gpu_.ReadBuffer(rig_.shared_memory.buffer(), start, length);
  }

  void UploadsOnlyWhatWasWritten() {
    // More than two upload pages.
    constexpr uint32_t kLength = 5 << 20;
    const std::span words(rig_.guest.Guest<uint32_t>(kStart), kLength / 4);
    // Every word gets a different value, so a page that lands at the wrong offset can't pass for
    // the right one.
    std::iota(words.begin(), words.end(), 1);
    const auto matches = [&] {
      return std::ranges::equal(OnDevice(kStart, kLength),
                                std::span(rig_.guest.Guest(kStart), kLength));
    };
    EXPECT_EQ(Request(kStart, kLength), kLength);
    EXPECT_TRUE(matches());
    EXPECT_EQ(Request(kStart, kLength), 0u);

    // Two bytes, the last below the 128 MiB border and the first above it, so one page on either
    // side must be uploaded again: 8192 bytes. The contents have not changed.
    rig_.shared_memory.MemoryInvalidationCallback(kStart + 3 * kPage - 1, 2, /*exact=*/true);
    EXPECT_EQ(Request(kStart, kLength), 2 * kPage);
    words[words.size() / 2] = 0;
    // This write is not announced by a call here. The bound is a whole bitmap word of pages, since
    // neighbours may be invalidated along with the written page. A result of 0 would pass too, so
    // the comparison that follows is what proves the upload.
    EXPECT_LE(Request(kStart, kLength), PageBitmap::kPagesPerWord * kPage);
    EXPECT_TRUE(matches());
  }

  // Declared before the device so that it captures the messages of the device's creation, one of
  // which a test below looks for.
  test::LogCapture log_;
  test::VulkanTestDevice gpu_;
  test::TextureRig rig_{gpu_.device()};
};

TEST_F(VulkanSharedMemoryTest, UploadsOnlyWhatWasWritten) { UploadsOnlyWhatWasWritten(); }

TEST_F(VulkanSharedMemoryTest, WhatTheGpuWroteSurvivesAWriteToTheNextPage) {
  *rig_.guest.Guest(kStart) = 7;
  Request(kStart, 2 * kPage);
  // From here the first page belongs to the GPU, and the guest's copy of it is out of date.
  rig_.shared_memory.RangeWrittenByGpu(kStart, kPage);
  gpu_.Submit([&](VkCommandBuffer commands) {
    gpu_.vk().vkCmdFillBuffer(commands, rig_.shared_memory.buffer(), kStart, kPage, 0x55555555);
  });
  *rig_.guest.Guest(kStart + kPage) = 9;
  Request(kStart, 2 * kPage);
  // The last byte of the first page and the first of the second. Uploading both pages again would
  // put the guest's byte in place of the 0x55.
  EXPECT_THAT(OnDevice(kStart + kPage - 1, 2), ElementsAre(0x55, 9));
}

TEST_F(VulkanSharedMemoryTest, AWriteOfTheSameKindWaitsForTheLastWrittenRangeOnly) {
  using Usage = VulkanSharedMemory::Usage;
  // Each call shows the barrier for what came before it, not for its own range. Nothing is known
  // before the first use, so that one covers the whole buffer.
  EXPECT_THAT(BarriersOf(Usage::kComputeWrite, {0x1000, 0x2000}),
              ElementsAre(Pair(0, VK_WHOLE_SIZE)));
  EXPECT_THAT(BarriersOf(Usage::kComputeWrite), ElementsAre(Pair(0x1000, 0x2000)));
  // The use before this one wrote nothing, so there is nothing to wait for.
  EXPECT_THAT(BarriersOf(Usage::kComputeWrite), ElementsAre());
  // Clamped to the buffer's end.
  BarriersOf(Usage::kComputeWrite, {(512u << 20) - 0x1000, 0x3000});
  // The range written started 0x1000 below the end of 512 MiB and was 0x3000 long, so 0x2000 of it
  // is cut off.
  EXPECT_THAT(BarriersOf(Usage::kComputeWrite), ElementsAre(Pair((512u << 20) - 0x1000, 0x1000)));
}

using VulkanSharedMemoryOnNewerDriver = VulkanSharedMemoryTest;

TEST_F(VulkanSharedMemoryOnNewerDriver, SparseMemoryIsBoundBeforeTheUpload) {
  // False means that a child process has already run the case on the newer driver.
  if (!test::RunHereOnTheNewerDriver()) return;
  // Without sparse binding the rest would pass without testing it.
  ASSERT_FALSE(log_.Has("sparse binding is not used"));
  // The range begins three pages below the end of the first binding and runs on into the second,
  // so both must be bound before the copies.
  UploadsOnlyWhatWasWritten();
}

}  // namespace
}  // namespace qor::graphics::vulkan
