/*
 * Hands out descriptor sets from a growing list of equally sized pools. The linked-type allocator
 * counts what is left in the newest opened pool and moves to the next when a request does not fit.
 * Recycling rewinds to the first pool without destroying any. The single-layout pool builds on it,
 * naming sets by index and reusing the indices on its free list before it asks for new sets.
 */
#include "qor/ui/vulkan/descriptor_pools.h"

#include <algorithm>

#include "qor/logging/log.h"

namespace qor::ui::vulkan {
namespace {

// A type that `supply` lacks counts as 0. Each type should appear once in a list, since only the
// first entry found is compared.
bool Covers(std::span<const VkDescriptorPoolSize> supply,
            std::span<const VkDescriptorPoolSize> demand) {
  return std::ranges::all_of(demand, [&](const VkDescriptorPoolSize& wanted) {
    const auto have = std::ranges::find(supply, wanted.type, &VkDescriptorPoolSize::type);
    return wanted.descriptorCount <= (have == supply.end() ? 0 : have->descriptorCount);
  });
}

std::vector<VkDescriptorPoolSize> Times(std::span<const VkDescriptorPoolSize> counts,
                                        uint32_t factor) {
  std::vector<VkDescriptorPoolSize> scaled(counts.begin(), counts.end());
  for (VkDescriptorPoolSize& size : scaled) size.descriptorCount *= factor;
  return scaled;
}

}  // namespace

LinkedTypeDescriptorSetAllocator::LinkedTypeDescriptorSetAllocator(
    const VulkanDevice& device, std::span<const VkDescriptorPoolSize> pool_sizes,
    uint32_t sets_per_pool)
    : device_(device),
      pool_sizes_(pool_sizes.begin(), pool_sizes.end()),
      sets_per_pool_(sets_per_pool) {}

VkDescriptorSet LinkedTypeDescriptorSetAllocator::Allocate(
    VkDescriptorSetLayout layout, std::span<const VkDescriptorPoolSize> counts) {
  // The current pool is tried first. `Covers` then checks the request against a full pool, so one
  // that could never fit does not use up a new pool. Whatever the old pool had left stays unused
  // until `Recycle`.
  if (!Take(counts) && !(Covers(pool_sizes_, counts) && OpenNextPool() && Take(counts))) {
    QOR_LOG_ERROR("Failed to get a Vulkan descriptor pool with room for a set");
    return VK_NULL_HANDLE;
  }
  const VkDescriptorSetAllocateInfo info{
      .sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO,
      .descriptorPool = pools_[opened_ - 1].get(),
      .descriptorSetCount = 1,
      .pSetLayouts = &layout,
  };
  VkDescriptorSet set;
  if (device_.functions().vkAllocateDescriptorSets(device_.device(), &info, &set) == VK_SUCCESS) {
    return set;
  }
  QOR_LOG_ERROR("Failed to allocate a Vulkan descriptor set");
  sets_left_ = 0;  // The driver counts differently; the next request gets a fresh pool.
  return VK_NULL_HANDLE;
}

// Every set handed out so far becomes invalid, so the GPU must have finished with them all. The
// pools remain, and `OpenNextPool` takes them again from the first before it creates more.
void LinkedTypeDescriptorSetAllocator::Recycle() {
  for (size_t i = 0; i < opened_; ++i) {
    device_.functions().vkResetDescriptorPool(device_.device(), pools_[i].get(), 0);
  }
  opened_ = sets_left_ = 0;
}

// Unlike `Recycle`, this destroys the pools. The sets must be out of use here too.
void LinkedTypeDescriptorSetAllocator::Reset() {
  pools_.clear();
  opened_ = sets_left_ = 0;
}

bool LinkedTypeDescriptorSetAllocator::Take(std::span<const VkDescriptorPoolSize> counts) {
  // Both limits are checked before anything is changed, so a refusal leaves the counts intact and
  // the subtraction below cannot wrap. With 10 descriptors of a type left, a request for 3 leaves
  // 7, and one for 11 is refused.
  if (sets_left_ == 0 || !Covers(descriptors_left_, counts)) return false;
  --sets_left_;
  for (VkDescriptorPoolSize& left : descriptors_left_) {
    const auto taken = std::ranges::find(counts, left.type, &VkDescriptorPoolSize::type);
    if (taken != counts.end()) left.descriptorCount -= taken->descriptorCount;
  }
  return true;
}

bool LinkedTypeDescriptorSetAllocator::OpenNextPool() {
  // True when every existing pool has been opened since the last rewind; otherwise the next one is
  // reused. If creation fails, the counts still describe the previous pool.
  if (opened_ == pools_.size()) {
    auto pool = Create(device_, VkDescriptorPoolCreateInfo{
                                    .sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO,
                                    .maxSets = sets_per_pool_,
                                    .poolSizeCount = static_cast<uint32_t>(pool_sizes_.size()),
                                    .pPoolSizes = pool_sizes_.data()});
    if (!pool) return false;
    pools_.push_back(std::move(pool));
  }
  ++opened_;
  descriptors_left_ = pool_sizes_;
  sets_left_ = sets_per_pool_;
  return true;
}

// Scaling makes sets and descriptors run out together: with 2 descriptors a set and 64 sets, a
// pool holds 128.
SingleLayoutDescriptorSetPool::SingleLayoutDescriptorSetPool(
    const VulkanDevice& device, uint32_t sets_per_pool,
    std::span<const VkDescriptorPoolSize> set_counts, VkDescriptorSetLayout layout)
    : set_counts_(set_counts.begin(), set_counts.end()),
      layout_(layout),
      allocator_(device, Times(set_counts, sets_per_pool), sets_per_pool) {}

// Returns an index into `sets_`, or `kNoSet` on failure. The index freed last is reused first, and
// its set still has the descriptors last written to it.
size_t SingleLayoutDescriptorSetPool::Allocate() {
  if (!free_.empty()) {
    const size_t index = free_.back();
    free_.pop_back();
    return index;
  }
  const VkDescriptorSet set = allocator_.Allocate(layout_, set_counts_);
  if (!set) return kNoSet;
  sets_.push_back(set);
  return sets_.size() - 1;
}

}  // namespace qor::ui::vulkan
