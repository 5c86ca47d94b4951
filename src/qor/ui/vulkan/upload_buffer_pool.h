#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "qor/ui/graphics_upload_buffer_pool.h"
#include "qor/ui/vulkan/util.h"

namespace qor::ui::vulkan {

// An upload pool whose pages are mapped Vulkan buffers.
class VulkanUploadBufferPool final : public GraphicsUploadBufferPool {
 public:
  struct Slice {
    uint8_t* mapping = nullptr;
    VkBuffer buffer = VK_NULL_HANDLE;
    VkDeviceSize offset = 0;
    VkDeviceSize size = 0;
  };

  VulkanUploadBufferPool(const VulkanDevice& device, VkBufferUsageFlags usage,
                         size_t page_size = kDefaultPageSize)
      : GraphicsUploadBufferPool(page_size), device_(device), usage_(usage) {}

  // Valid until `usage_index` is reclaimed. Empty when `size` exceeds a page or memory runs out.
  std::optional<Slice> Request(uint64_t usage_index, size_t size, size_t alignment);
  // Grants as much of `size`, in whole multiples of `alignment`, as one page still has.
  std::optional<Slice> RequestPartial(uint64_t usage_index, size_t size, size_t alignment);

 private:
  struct BufferPage;

  static std::optional<Slice> ToSlice(const std::optional<Range>& range);
  std::unique_ptr<Page> CreatePage() override;
  void FlushRange(const Range& range) override;

  const VulkanDevice& device_;
  const VkBufferUsageFlags usage_;
};

}  // namespace qor::ui::vulkan
