#include <gtest/gtest.h>

#include <set>

#include "qor/ui/vulkan/descriptor_pools.h"
#include "qor/ui/vulkan/upload_buffer_pool.h"
#include "tests/support/vulkan/test_device.h"

namespace qor::ui::vulkan {
namespace {

TEST(UploadBufferPoolTest, KeepsSlicesUntilTheirIndexIsReclaimed) {
  test::VulkanTestDevice gpu;
  VulkanUploadBufferPool pool(gpu.device(), VK_BUFFER_USAGE_TRANSFER_SRC_BIT, 1024);
  constexpr size_t kInFlight = 3;
  std::vector<VulkanUploadBufferPool::Slice> slices;
  for (uint8_t frame = 0; frame < 100; ++frame) {
    if (frame >= kInFlight) {
      const auto& oldest = slices[frame - kInFlight];
      EXPECT_EQ(gpu.ReadBuffer(oldest.buffer, oldest.offset, oldest.size),
                std::vector<uint8_t>(oldest.size, frame - kInFlight));
      pool.Reclaim(frame - kInFlight);
    }
    const auto slice = pool.Request(frame, 100 + frame * 7, 64);
    ASSERT_TRUE(slice);
    EXPECT_EQ(slice->offset % 64, 0u);
    std::memset(slice->mapping, frame, slice->size);
    pool.FlushWrites();
    slices.push_back(*slice);
  }
  EXPECT_LE(pool.page_count(), kInFlight + 1);
  EXPECT_FALSE(pool.Request(100, 1025, 4));
}

TEST(UploadBufferPoolTest, GrantsWhatIsLeftOfAPageInWholeUnits) {
  test::VulkanTestDevice gpu;
  VulkanUploadBufferPool pool(gpu.device(), VK_BUFFER_USAGE_TRANSFER_SRC_BIT, 1000);
  ASSERT_TRUE(pool.Request(0, 10, 4));
  const auto rest = pool.RequestPartial(0, 4096, 256);
  ASSERT_TRUE(rest);
  EXPECT_EQ(rest->offset, 256u);
  EXPECT_EQ(rest->size, 512u);
  const auto next = pool.RequestPartial(0, 256, 256);
  ASSERT_TRUE(next);
  EXPECT_NE(next->buffer, rest->buffer);
  EXPECT_EQ(next->size, 256u);
}

class DescriptorPoolTest : public testing::Test {
 protected:
  static constexpr VkDescriptorType kType = VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
  static constexpr VkDescriptorPoolSize kSetCounts[] = {{kType, 3}};
  static constexpr VkDescriptorSetLayoutBinding kBinding{0, kType, 3, VK_SHADER_STAGE_ALL};

  test::VulkanTestDevice gpu_;
  Unique<VkDescriptorSetLayout> layout_ = Create(
      gpu_.device(),
      VkDescriptorSetLayoutCreateInfo{.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO,
                                      .bindingCount = 1,
                                      .pBindings = &kBinding});
};

TEST_F(DescriptorPoolTest, AddsPoolsWhenDescriptorsRunOutAndRefusesWhatNeverFits) {
  static int pools = 0;
  static PFN_vkCreateDescriptorPool create = gpu_.vk().vkCreateDescriptorPool;
  gpu_.device().functions().vkCreateDescriptorPool = [](auto... args) {
    ++pools;
    return create(args...);
  };
  const VkDescriptorPoolSize sizes[] = {{kType, 7}, {VK_DESCRIPTOR_TYPE_SAMPLER, 1}};
  LinkedTypeDescriptorSetAllocator allocator(gpu_.device(), sizes, 100);
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(allocator.Allocate(layout_.get(), kSetCounts));
    EXPECT_EQ(pools, 3);
    allocator.Recycle();
  }
  const VkDescriptorPoolSize too_many[] = {{kType, 8}};
  EXPECT_FALSE(allocator.Allocate(layout_.get(), too_many));
}

TEST_F(DescriptorPoolTest, ReusesFreedSets) {
  SingleLayoutDescriptorSetPool pool(gpu_.device(), 2, kSetCounts, layout_.get());
  std::set<VkDescriptorSet> sets;
  for (int i = 0; i < 5; ++i) sets.insert(pool.Get(pool.Allocate()));
  EXPECT_EQ(sets.size(), 5u);
  pool.Free(1);
  EXPECT_EQ(pool.Allocate(), 1u);
  EXPECT_EQ(pool.Allocate(), 5u);
}

}  // namespace
}  // namespace qor::ui::vulkan
