/*
 * Brings the bytes that a draw exported from the GPU's shared memory into guest memory. ReadBack
 * packs the ranges into one list of copy regions, which both paths use to record the GPU copy and
 * then to spread the result over guest memory. The fast path hands over the earlier of two
 * alternating slots, and the full path takes over with a wait when that yields nothing.
 */
#include "qor/graphics/vulkan/processor/memexport_readback.h"

#include <cstring>

#include "qor/logging/log.h"

namespace qor::graphics::vulkan {

using Reservation = ReadbackSlot::Reservation;

void MemexportReadback::ReadBack(std::span<const draw_util::MemExportRange> ranges, bool fast) {
  regions_.clear();
  VkDeviceSize size = 0;
  for (const draw_util::MemExportRange& range : ranges) {
    if (range.size_bytes == 0) continue;
    // Ranges are packed without gaps: sizes of 256 and 64 bytes get the destination offsets 0 and
    // 256, and the total comes to 320.
    regions_.push_back(
        {(range.base_address_dwords * 4) & xenos::kPhysicalAddressMask, size, range.size_bytes});
    size += range.size_bytes;
  }
  if (size != 0 && !(fast && TryFastPath(size))) RunFullPath(size);
}

bool MemexportReadback::TryFastPath(VkDeviceSize size) {
  ReadbackBuffer& buffer = buffers_.Use(regions_.front().srcOffset, size);
  if (buffer.current().Reserve(services_, GetReadbackBufferSize(size)) != Reservation::kReady) {
    return false;
  }
  RecordCopies(buffer.current());
  services_.submissions.CheckSubmissionFenceAndDeviceLoss(0);
  const bool has_read = CopyOut(buffer.other());
  // Flipping even after a failed read makes the copy just recorded the one that the next call
  // looks for.
  buffer.Flip();
  return has_read;
}

void MemexportReadback::RunFullPath(VkDeviceSize size) {
  ReadbackSlot slot;
  switch (slot.Reserve(services_, size)) {
    case Reservation::kReady:
      break;
    case Reservation::kCreationFailed:
      QOR_GPU_LOG_ERROR("Failed to create a Vulkan memexport readback buffer");
      return;
    case Reservation::kMappingFailed:
      QOR_GPU_LOG_ERROR("Failed to map a Vulkan memexport readback buffer");
      return;
  }
  RecordCopies(slot);
  if (services_.submissions.AwaitAllQueueOperationsCompletion()) {
    CopyOut(slot);
    return;
  }
  QOR_GPU_LOG_ERROR("Failed to await completion of Vulkan memexport readback");
  // The GPU may still be writing to this local slot, so it is handed over rather than destroyed on
  // return.
  services_.submissions.Retire(std::move(slot));
}

void MemexportReadback::RecordCopies(ReadbackSlot& slot) {
  shared_memory_.Use(VulkanSharedMemory::Usage::kSourceRead);
  slot.RecordCopy(services_, shared_memory_.buffer(), regions_);
}

// The physical mapping is not watched, so the GPU's copy stays the true one.
bool MemexportReadback::CopyOut(const ReadbackSlot& slot) const {
  const uint8_t* data = slot.Read(services_);
  if (!data) return false;
  for (const VkBufferCopy& region : regions_) {
    std::memcpy(shared_memory_.memory().TranslatePhysical<uint8_t>(region.srcOffset),
                data + region.dstOffset, region.size);
  }
  return true;
}

}  // namespace qor::graphics::vulkan
