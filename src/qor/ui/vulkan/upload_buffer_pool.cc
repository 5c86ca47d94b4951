#include "qor/ui/vulkan/upload_buffer_pool.h"

#include <algorithm>

#include "qor/base/bits.h"
#include "qor/logging/log.h"

namespace qor::ui::vulkan {

std::optional<VulkanUploadBufferPool::Slice> VulkanUploadBufferPool::Request(uint64_t usage_index,
                                                                             size_t size,
                                                                             size_t alignment) {
  if (size > page_size_) return {};
  if (Room(alignment) < std::max<size_t>(size, 1) && !TurnPage()) return {};
  const size_t offset = AlignUp(used_, alignment);
  used_ = offset + size;
  current_->last_use = usage_index;
  return Slice{current_->memory.mapping + offset, current_->memory.buffer.get(), offset, size};
}

std::optional<VulkanUploadBufferPool::Slice> VulkanUploadBufferPool::RequestPartial(
    uint64_t usage_index, size_t size, size_t alignment) {
  if (alignment > page_size_) return {};
  if (Room(alignment) < alignment && !TurnPage()) return {};
  return Request(usage_index, std::min(size, Room(alignment) / alignment * alignment), alignment);
}

void VulkanUploadBufferPool::FlushWrites() {
  if (!current_) return;
  util::FlushMappedMemoryRange(device_, current_->memory, flushed_, used_ - flushed_);
  flushed_ = used_;
}

void VulkanUploadBufferPool::Reclaim(uint64_t completed_index) {
  const auto busy = std::ranges::find_if(
      full_, [&](const auto& page) { return page->last_use > completed_index; });
  std::move(full_.begin(), busy, std::back_inserter(free_));
  full_.erase(full_.begin(), busy);
}

void VulkanUploadBufferPool::ClearCache() {
  current_.reset();
  full_.clear();
  free_.clear();
}

size_t VulkanUploadBufferPool::Room(size_t alignment) const {
  return current_ ? page_size_ - std::min(AlignUp(used_, alignment), page_size_) : 0;
}

bool VulkanUploadBufferPool::TurnPage() {
  FlushWrites();
  if (current_) full_.push_back(std::move(current_));
  used_ = flushed_ = 0;
  if (!free_.empty()) {
    current_ = std::move(free_.back());
    free_.pop_back();
    return true;
  }
  auto memory = util::CreateDedicatedAllocationBuffer(device_, page_size_, usage_,
                                                      util::MemoryPurpose::kUpload);
  if (!memory) {
    QOR_LOG_ERROR("Failed to create a Vulkan upload buffer of {} bytes", page_size_);
    return false;
  }
  current_ = std::make_unique<Page>(Page{std::move(*memory)});
  return true;
}

}  // namespace qor::ui::vulkan
