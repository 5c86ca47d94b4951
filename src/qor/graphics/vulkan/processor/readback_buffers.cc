/*
 * Keeps the host-visible buffers through which GPU results reach the CPU. A slot is reserved, then
 * written by a recorded copy, then read once the submission of that copy has completed. Pairs of
 * slots are kept by guest range and dropped as frames open, through Retire, since the GPU may
 * still be using them.
 */
#include "qor/graphics/vulkan/processor/readback_buffers.h"

#include "qor/base/bits.h"

namespace qor::graphics::vulkan {

// Steps are 256 KiB below 1 MiB, 1 MiB below 4 MiB, and 16 MiB from there on: 300 KiB becomes 512
// KiB, 1.5 MiB becomes 2 MiB, and 5 MiB becomes 16 MiB.
VkDeviceSize GetReadbackBufferSize(VkDeviceSize length) {
  constexpr VkDeviceSize kMiB = 1 << 20;
  if (length < kMiB) return AlignUp(length, kMiB / 4);
  return AlignUp(length, length < 4 * kMiB ? kMiB : 16 * kMiB);
}

ReadbackSlot::Reservation ReadbackSlot::Reserve(Services& services, VkDeviceSize size) {
  if (size <= size_) return Reservation::kReady;
  bool mapping_failed;
  auto larger =
      util::CreateDedicatedAllocationBuffer(services.device, size, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                            util::MemoryPurpose::kReadback, &mapping_failed);
  if (!larger) return mapping_failed ? Reservation::kMappingFailed : Reservation::kCreationFailed;
  if (storage_) services.submissions.Retire(std::move(*storage_));
  storage_ = std::move(larger);
  size_ = size;
  // The new buffer holds no copy yet, so Read must give null until RecordCopy sets a submission
  // again.
  submission_ = 0;
  return Reservation::kReady;
}

void ReadbackSlot::RecordCopy(Services& services, VkBuffer source,
                              std::span<const VkBufferCopy> regions) {
  const VkBuffer buffer = storage_->buffer.get();
  if (has_been_written()) {
    // Two copies into the same buffer need an order between them, though the access before and
    // after is the same; hence the barrier is not to be skipped as equal.
    services.barriers.PushBufferMemoryBarrier(buffer, 0, VK_WHOLE_SIZE, kTransferWrite,
                                              kTransferWrite, /*skip_if_equal=*/false);
  }
  services.barriers.SubmitBarriers(/*force_end_render_pass=*/true);
  services.commands.CmdVkCopyBuffer(source, buffer, regions.size(), regions.data());
  services.barriers.PushBufferMemoryBarrier(buffer, 0, VK_WHOLE_SIZE, kTransferWrite, kHostRead);
  submission_ = services.submissions.current_submission();
}

const uint8_t* ReadbackSlot::Read(const Services& services) const {
  if (!has_been_written() || submission_ > services.submissions.completed_submission()) {
    return nullptr;
  }
  util::InvalidateMappedMemoryRange(services.device, *storage_);
  return storage_->mapping;
}

ReadbackBuffer& ReadbackBuffers::Use(uint32_t address, uint32_t length) {
  // The address fills the upper 32 bits and the length the lower, so ranges of different lengths
  // at one address have buffers of their own.
  ReadbackBuffer& buffer = buffers_[uint64_t{address} << 32 | length];
  buffer.last_used_frame = submissions_.current_frame();
  return buffer;
}

void ReadbackBuffers::EvictOldReadbackBuffers() {
  constexpr size_t kMaxCount = 256;
  constexpr uint64_t kMaxAgeFrames = 60;
  for (auto entry = buffers_.begin(); entry != buffers_.end();) {
    // Above 256 entries, whichever the map yields first are dropped, whatever their age, until 256
    // remain. Otherwise age decides: a buffer last used in frame 100 stays through frame 160 and
    // goes in frame 161.
    if (buffers_.size() > kMaxCount ||
        entry->second.last_used_frame + kMaxAgeFrames < submissions_.current_frame()) {
      submissions_.Retire(std::move(entry->second));
      entry = buffers_.erase(entry);
    } else {
      ++entry;
    }
  }
}

}  // namespace qor::graphics::vulkan
