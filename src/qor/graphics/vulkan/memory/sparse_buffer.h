#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "qor/graphics/vulkan/services/services.h"

namespace qor::graphics::vulkan {

// A buffer whose device-local memory is bound range by range, and stays bound while it lives.
// Command processor's thread only.
class SparseBuffer {
 public:
  // Fewer, larger binds keep the number of allocations far below the device's limit.
  static constexpr uint32_t kMinGranuleLog2 = 22;

  // Empty when the buffer cannot be created.
  static std::optional<SparseBuffer> Create(Services& services, VkDeviceSize size,
                                            VkBufferUsageFlags usage);

  VkBuffer buffer() const { return buffer_.get(); }
  // Without one, the buffer is of no use.
  bool has_memory_type() const { return memory_type_ != util::kNoMemoryType; }
  // Offsets and sizes of binds are multiples of this.
  uint32_t alignment_log2() const { return alignment_log2_; }

  // Allocates memory for a range that has none, to be bound before `waiting_stages` of the current
  // submission run.
  bool Back(VkDeviceSize offset, VkDeviceSize size, VkPipelineStageFlags waiting_stages);

 private:
  explicit SparseBuffer(Services& services) : services_(&services) {}

  Services* services_;
  uint32_t memory_type_ = util::kNoMemoryType;
  uint32_t alignment_log2_ = 0;
  std::vector<Unique<VkDeviceMemory>> memory_;
  Unique<VkBuffer> buffer_;
};

// util::kNoMemoryType when none of the allowed types is device-local.
uint32_t ChooseDeviceLocalMemoryType(const VulkanDevice& device,
                                     const VkMemoryRequirements& requirements);

}  // namespace qor::graphics::vulkan
