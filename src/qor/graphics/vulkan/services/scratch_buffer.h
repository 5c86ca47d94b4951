#pragma once

#include <memory>
#include <optional>

#include "qor/graphics/vulkan/services/barriers.h"
#include "qor/graphics/vulkan/services/device.h"
#include "qor/graphics/vulkan/services/submissions.h"

namespace qor::graphics::vulkan {

class ScratchBuffer;

// The sole use of the scratch buffer, for as long as this lives.
class ScratchBufferLease {
 public:
  ScratchBufferLease() = default;

  explicit operator bool() const { return scratch_ != nullptr; }
  VkBuffer buffer() const;
  // Pushes the barrier from the buffer's present use to this one.
  void Use(const BufferUse& use);

 private:
  friend class ScratchBuffer;
  struct Release {
    void operator()(ScratchBuffer* scratch) const;
  };

  explicit ScratchBufferLease(ScratchBuffer* scratch) : scratch_(scratch) {}

  std::unique_ptr<ScratchBuffer, Release> scratch_;
};

// One device-local buffer for data on its way somewhere else: a storage or index buffer, or either
// end of a transfer. It only grows.
class ScratchBuffer {
 public:
  ScratchBuffer(const VulkanDevice& device, Submissions& submissions, Barriers& barriers)
      : device_(device), submissions_(submissions), barriers_(barriers) {}

  // Pushes the barrier to `use`. Empty without an open submission, for no bytes, while another
  // lease lives, and when memory runs out.
  ScratchBufferLease AcquireScratchGpuBuffer(VkDeviceSize size, const BufferUse& use);
  bool is_in_use() const { return in_use_; }

  // The GPU must be idle.
  void DestroyScratchBuffer();

 private:
  friend class ScratchBufferLease;

  bool Grow(VkDeviceSize size);
  void Use(const BufferUse& use);

  const VulkanDevice& device_;
  Submissions& submissions_;
  Barriers& barriers_;
  std::optional<util::DedicatedBuffer> storage_;
  VkDeviceSize size_ = 0;
  // Empty for a new buffer.
  std::optional<BufferUse> last_use_;
  bool in_use_ = false;
};

}  // namespace qor::graphics::vulkan
