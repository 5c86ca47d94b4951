#pragma once

#include <cstdint>
#include <optional>

#include "qor/graphics/memory/page_bitmap.h"
#include "qor/graphics/vulkan/memory/sparse_buffer.h"
#include "qor/graphics/vulkan/services/services.h"

namespace qor::graphics::vulkan {

// Where resolves go when the resolution is scaled: guest address `a` lies at `a` times the scale's
// area. Compute shaders write and read it. Command processor's thread only.
class ScaledResolveBuffer {
 public:
  // In bytes of the buffer.
  struct Range {
    VkDeviceSize offset = 0;
    VkDeviceSize length = 0;

    bool operator==(const Range&) const = default;
  };

  ScaledResolveBuffer(Services& services, uint32_t scale_area);

  bool InitializeScaledResolveBuffer();
  VkBuffer buffer() const { return buffer_; }

  // Empty for a guest range that passes the end of memory or, once aligned, of the buffer.
  std::optional<Range> GetRange(uint32_t start, uint32_t length,
                                uint32_t length_alignment_log2) const;
  bool EnsureScaledResolveBufferAllocated(Range range);

  // These queue the barrier that the use needs, if any.
  void UseForRead();
  void UseForWrite(Range range);

 private:
  bool CreateSparseBuffer();
  void PushBarrier(Range range, bool was_written, bool will_be_written);

  Services& services_;
  const uint32_t scale_area_;
  const VkDeviceSize size_;

  // `buffer_` is that of one of the two.
  std::optional<SparseBuffer> sparse_;
  std::optional<util::DedicatedBuffer> full_;
  VkBuffer buffer_ = VK_NULL_HANDLE;
  uint32_t page_size_log2_ = 0;
  PageBitmap backed_pages_;

  // Empty while the buffer is being read.
  std::optional<Range> written_;
};

}  // namespace qor::graphics::vulkan
