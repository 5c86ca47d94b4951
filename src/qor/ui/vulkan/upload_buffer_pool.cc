/*
 * Backs the pool's pages with mapped upload buffers and turns the ranges that the base class
 * grants into CPU pointers and buffer offsets.
 */
#include "qor/ui/vulkan/upload_buffer_pool.h"

#include "qor/logging/log.h"

namespace qor::ui::vulkan {

struct VulkanUploadBufferPool::BufferPage final : Page {
  explicit BufferPage(util::DedicatedBuffer memory) : memory(std::move(memory)) {}

  util::DedicatedBuffer memory;
};

auto VulkanUploadBufferPool::Request(uint64_t usage_index, size_t size, size_t alignment)
    -> std::optional<Slice> {
  return ToSlice(Take(usage_index, size, alignment));
}

auto VulkanUploadBufferPool::RequestPartial(uint64_t usage_index, size_t size, size_t alignment)
    -> std::optional<Slice> {
  return ToSlice(TakePartial(usage_index, size, alignment));
}

// The offset serves twice: added to the page's mapping for the CPU, and unchanged as the place in
// the buffer for the GPU. The cast relies on the pages coming from `CreatePage`, which makes them
// as `BufferPage`.
auto VulkanUploadBufferPool::ToSlice(const std::optional<Range>& range) -> std::optional<Slice> {
  if (!range) return {};
  const util::DedicatedBuffer& memory = static_cast<const BufferPage*>(range->page)->memory;
  return Slice{memory.mapping + range->offset, memory.buffer.get(), range->offset, range->size};
}

auto VulkanUploadBufferPool::CreatePage() -> std::unique_ptr<Page> {
  auto memory = util::CreateDedicatedAllocationBuffer(device_, page_size(), usage_,
                                                      util::MemoryPurpose::kUpload);
  if (memory) return std::make_unique<BufferPage>(std::move(*memory));
  QOR_LOG_ERROR("Failed to create a Vulkan upload buffer of {} bytes", page_size());
  return nullptr;
}

// Flushes just this part of the page, widened to whole atoms; on host-coherent memory there is
// nothing to do.
void VulkanUploadBufferPool::FlushRange(const Range& range) {
  util::FlushMappedMemoryRange(device_, static_cast<const BufferPage*>(range.page)->memory,
                               range.offset, range.size);
}

}  // namespace qor::ui::vulkan
