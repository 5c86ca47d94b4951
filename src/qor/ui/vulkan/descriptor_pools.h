#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "qor/ui/vulkan/unique.h"

namespace qor::ui::vulkan {

// Allocates descriptor sets of any layout over a fixed group of descriptor types, adding pools as
// it needs them. Sets are only given back all at once. One thread.
class LinkedTypeDescriptorSetAllocator {
 public:
  // `pool_sizes` names each type once, with its count in one pool.
  LinkedTypeDescriptorSetAllocator(const VulkanDevice& device,
                                   std::span<const VkDescriptorPoolSize> pool_sizes,
                                   uint32_t sets_per_pool);

  // `counts` is what `layout` holds, each type once. Null on failure.
  VkDescriptorSet Allocate(VkDescriptorSetLayout layout,
                           std::span<const VkDescriptorPoolSize> counts);
  // Invalidates every set and keeps the pools for the next ones. The GPU must be done with them.
  void Recycle();
  // As `Recycle`, but frees the pools too.
  void Reset();

 private:
  bool Take(std::span<const VkDescriptorPoolSize> counts);
  bool OpenNextPool();

  const VulkanDevice& device_;
  const std::vector<VkDescriptorPoolSize> pool_sizes_;
  const uint32_t sets_per_pool_;
  std::vector<Unique<VkDescriptorPool>> pools_;
  size_t opened_ = 0;
  // What the last opened pool still has.
  std::vector<VkDescriptorPoolSize> descriptors_left_;
  uint32_t sets_left_ = 0;
};

// Descriptor sets of one layout, known by index and reusable one by one. One thread.
class SingleLayoutDescriptorSetPool {
 public:
  static constexpr size_t kNoSet = SIZE_MAX;

  // `set_counts` is what `layout` holds. The layout outlives the pool.
  SingleLayoutDescriptorSetPool(const VulkanDevice& device, uint32_t sets_per_pool,
                                std::span<const VkDescriptorPoolSize> set_counts,
                                VkDescriptorSetLayout layout);

  // `kNoSet` on failure.
  size_t Allocate();
  VkDescriptorSet Get(size_t index) const { return sets_[index]; }
  // The GPU must be done with the set.
  void Free(size_t index) { free_.push_back(index); }

 private:
  const std::vector<VkDescriptorPoolSize> set_counts_;
  const VkDescriptorSetLayout layout_;
  LinkedTypeDescriptorSetAllocator allocator_;
  std::vector<VkDescriptorSet> sets_;
  std::vector<size_t> free_;
};

}  // namespace qor::ui::vulkan
