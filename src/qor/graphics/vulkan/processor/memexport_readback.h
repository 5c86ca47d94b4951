#pragma once

#include <span>
#include <vector>

#include "qor/graphics/draw/draw_util.h"
#include "qor/graphics/vulkan/memory/shared_memory.h"
#include "qor/graphics/vulkan/processor/readback_buffers.h"
#include "qor/graphics/vulkan/services/services.h"

namespace qor::graphics::vulkan {

// Copies what a draw has exported back into guest memory, for the guest's CPU to read.
class MemexportReadback {
 public:
  MemexportReadback(Services& services, VulkanSharedMemory& shared_memory)
      : services_(services), shared_memory_(shared_memory), buffers_(services.submissions) {}

  // Called right after the draw, with ranges that the shared memory has accepted. The fast path
  // gives the guest the result of the previous draw to the same ranges, and waits only when that is
  // not at hand. A failure is logged and leaves guest memory alone.
  void ReadBack(std::span<const draw_util::MemExportRange> ranges, bool fast);

 private:
  bool TryFastPath(VkDeviceSize size);
  void RunFullPath(VkDeviceSize size);
  void RecordCopies(ReadbackSlot& slot);
  bool CopyOut(const ReadbackSlot& slot) const;

  Services& services_;
  VulkanSharedMemory& shared_memory_;
  ReadbackBuffers buffers_;
  // From guest addresses to consecutive places in a slot.
  std::vector<VkBufferCopy> regions_;
};

}  // namespace qor::graphics::vulkan
