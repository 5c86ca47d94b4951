#pragma once

#include <optional>

#include "qor/graphics/vulkan/services/barriers.h"
#include "qor/graphics/vulkan/services/device.h"

namespace qor::graphics::vulkan {

enum class EdramBufferUsage {
  kFragmentRead,
  kFragmentReadWrite,
  kComputeRead,
  kComputeWrite,
  kTransferRead,
  kTransferWrite,
};

// What has written the buffer since the last barrier. Later values need a barrier sooner.
enum class EdramBufferModificationStatus {
  kUnmodified,
  kViaFragmentShaderInterlock,
  kViaUnordered,
};

// The guest's tiles in the guest's bit layout, enlarged by the resolution scale, and the barriers
// between their uses.
class EdramBuffer {
 public:
  EdramBuffer(Barriers& barriers, EdramBufferUsage initial_usage)
      : barriers_(barriers), usage_(initial_usage) {}

  // `layout` holds one storage buffer. Logs a failure.
  bool Initialize(const VulkanDevice& device, uint32_t scale_area, VkDescriptorSetLayout layout);

  VkBuffer buffer() const { return storage_->buffer.get(); }
  const VkDescriptorSet& descriptor_set() const { return set_; }

  static BufferUse GetEdramBufferUsageMasks(EdramBufferUsage usage);

  void UseEdramBuffer(EdramBufferUsage usage);
  void MarkEdramBufferModified(
      EdramBufferModificationStatus status = EdramBufferModificationStatus::kViaUnordered);
  // Orders earlier writes of at least that status before later work of the same usage, and tells
  // whether there were any.
  bool CommitEdramBufferShaderWrites(EdramBufferModificationStatus status);

 private:
  bool CreateDescriptorSet(const VulkanDevice& device, VkDescriptorSetLayout layout);

  Barriers& barriers_;
  std::optional<util::DedicatedBuffer> storage_;
  Unique<VkDescriptorPool> pool_;
  VkDescriptorSet set_ = VK_NULL_HANDLE;
  EdramBufferUsage usage_;
  EdramBufferModificationStatus status_ = EdramBufferModificationStatus::kUnmodified;
};

}  // namespace qor::graphics::vulkan
