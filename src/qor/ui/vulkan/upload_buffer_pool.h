#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "qor/ui/vulkan/util.h"

namespace qor::ui::vulkan {

// Hands out slices of mapped pages and takes a page back once the GPU is past its last use. A
// usage index is the caller's count of frames or submissions and never decreases. One thread.
class VulkanUploadBufferPool {
 public:
  static constexpr size_t kDefaultPageSize = size_t{2} << 20;

  struct Slice {
    uint8_t* mapping = nullptr;
    VkBuffer buffer = VK_NULL_HANDLE;
    VkDeviceSize offset = 0;
    VkDeviceSize size = 0;
  };

  VulkanUploadBufferPool(const VulkanDevice& device, VkBufferUsageFlags usage,
                         size_t page_size = kDefaultPageSize)
      : device_(device), usage_(usage), page_size_(page_size) {}

  // Valid until `usage_index` is reclaimed. Empty when `size` exceeds a page or memory runs out.
  // `alignment` is a power of two.
  std::optional<Slice> Request(uint64_t usage_index, size_t size, size_t alignment);
  // Grants as much of `size`, in whole multiples of `alignment`, as one page still has.
  std::optional<Slice> RequestPartial(uint64_t usage_index, size_t size, size_t alignment);

  // Call before submitting commands that read what was written.
  void FlushWrites();
  void Reclaim(uint64_t completed_index);
  // Frees every page; the GPU must be done with all of them.
  void ClearCache();

  size_t page_size() const { return page_size_; }
  size_t page_count() const { return full_.size() + free_.size() + (current_ ? 1 : 0); }

 private:
  struct Page {
    util::DedicatedBuffer memory;
    uint64_t last_use = 0;
  };

  size_t Room(size_t alignment) const;
  bool TurnPage();

  const VulkanDevice& device_;
  const VkBufferUsageFlags usage_;
  const size_t page_size_;
  std::unique_ptr<Page> current_;
  size_t used_ = 0;
  size_t flushed_ = 0;
  std::vector<std::unique_ptr<Page>> full_;  // Oldest first.
  std::vector<std::unique_ptr<Page>> free_;
};

}  // namespace qor::ui::vulkan
