/*
 * Lends out one device-local buffer that grows on demand, to one lease at a time. The last use is
 * remembered across leases, so each new use gets a barrier against the one before.
 */
#include "qor/graphics/vulkan/services/scratch_buffer.h"

#include "qor/base/bits.h"
#include "qor/logging/log.h"

namespace qor::graphics::vulkan {
namespace {

constexpr VkDeviceSize kSizeStep = 16 << 20;
constexpr VkBufferUsageFlags kUsage =
    VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT |
    VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_INDEX_BUFFER_BIT;
constexpr VkAccessFlags kWrites = VK_ACCESS_SHADER_WRITE_BIT | VK_ACCESS_TRANSFER_WRITE_BIT;

}  // namespace

VkBuffer ScratchBufferLease::buffer() const { return scratch_->storage_->buffer.get(); }

void ScratchBufferLease::Use(const BufferUse& use) { scratch_->Use(use); }

void ScratchBufferLease::Release::operator()(ScratchBuffer* scratch) const {
  scratch->in_use_ = false;
}

ScratchBufferLease ScratchBuffer::AcquireScratchGpuBuffer(VkDeviceSize size, const BufferUse& use) {
  if (!submissions_.is_submission_open() || size == 0 || in_use_) return {};
  // Sizes go up in 16 MB steps: a request for 20 MB makes a buffer of 32 MB.
  if (size > size_ && !Grow(AlignUp(size, kSizeStep))) return {};
  Use(use);
  in_use_ = true;
  return ScratchBufferLease(this);
}

bool ScratchBuffer::Grow(VkDeviceSize size) {
  auto larger = util::CreateDedicatedAllocationBuffer(device_, size, kUsage,
                                                      util::MemoryPurpose::kDeviceLocal);
  if (!larger) {
    QOR_GPU_LOG_ERROR("VulkanCommandProcessor: Failed to create a {} MB scratch GPU buffer",
                      size >> 20);
    return false;
  }
  // Recorded commands may still refer to the old buffer, so it is retired, not destroyed at once.
  if (storage_) submissions_.Retire(std::move(*storage_));
  storage_ = std::move(larger);
  size_ = size;
  // The new buffer has no earlier use to wait for.
  last_use_.reset();
  return true;
}

void ScratchBuffer::Use(const BufferUse& use) {
  if (last_use_) {
    // Equal uses that only read need no barrier, but a repeated write has to be ordered after the
    // previous one.
    barriers_.PushBufferMemoryBarrier(storage_->buffer.get(), 0, VK_WHOLE_SIZE, *last_use_, use,
                                      /*skip_if_equal=*/!(use.access & kWrites));
  }
  last_use_ = use;
}

// Destroys the buffer at once, so the GPU must have finished with it.
void ScratchBuffer::DestroyScratchBuffer() {
  storage_.reset();
  size_ = 0;
}

}  // namespace qor::graphics::vulkan
