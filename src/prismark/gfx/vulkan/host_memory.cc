/*
 * Supplies memory that the CPU writes and the GPU reads, and reuses it by comparing submission
 * numbers with the queue's progress. UploadPool advances through pages of a fixed size and returns
 * to the oldest once its last submission has completed. DynamicHeap divides one buffer into pages
 * and marks those it takes as belonging to the current frame, until FinishFrame replaces the mark
 * with a submission number.
 */
#include "prismark/gfx/vulkan/host_memory.h"

#include <vk_mem_alloc.h>

#include <algorithm>
#include <cstring>

#include "prismark/gfx/vulkan/backend.h"
#include "qor/base/bits.h"

namespace prismark::gfx {
namespace {

constexpr uint64_t kUploadPageBytes = 4 << 20;
constexpr size_t kUploadPagesKept = 16;
// The largest texel block, to which copies into images must be aligned.
constexpr uint64_t kUploadAlignment = 16;

}  // namespace

std::unique_ptr<HostBuffer> HostBuffer::Create(Backend& backend, const std::string& name,
                                               uint64_t size, VkBufferUsageFlags usage) {
  const VkBufferCreateInfo info{
      .sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO,
      .size = size,
      .usage = usage,
  };
  // The memory stays mapped, and being host coherent it needs no explicit flush after writes.
  // Sequential write access means it should be filled in order and not read back.
  const VmaAllocationCreateInfo memory{
      .flags =
          VMA_ALLOCATION_CREATE_MAPPED_BIT | VMA_ALLOCATION_CREATE_HOST_ACCESS_SEQUENTIAL_WRITE_BIT,
      .usage = VMA_MEMORY_USAGE_AUTO_PREFER_HOST,
      .requiredFlags = VK_MEMORY_PROPERTY_HOST_COHERENT_BIT,
  };
  std::unique_ptr<HostBuffer> buffer(new HostBuffer(backend));
  VmaAllocationInfo allocated;
  if (!backend.Created(vmaCreateBuffer(backend.allocator(), &info, &memory, &buffer->handle_,
                                       &buffer->allocation_, &allocated),
                       name)) {
    return nullptr;
  }
  backend.SetName(VK_OBJECT_TYPE_BUFFER, buffer->handle_, name);
  buffer->data_ = static_cast<uint8_t*>(allocated.pMappedData);
  return buffer;
}

HostBuffer::~HostBuffer() {
  // The GPU may still be reading the buffer, so its destruction is left to the queue.
  backend_.queue().DestroyLater(VK_OBJECT_TYPE_BUFFER, handle_, allocation_);
}

std::optional<HostSlice> UploadPool::Allocate(uint64_t size) {
  if (size > kUploadPageBytes) {
    oversized_ = HostBuffer::Create(backend_, "Prismark large upload", size);
    return oversized_ ? std::optional(oversized_->At(0)) : std::nullopt;
  }
  // used_ is a multiple of 16 and cannot exceed the page size, so the subtraction does not wrap.
  if ((pages_.empty() || size > kUploadPageBytes - used_) && !TurnPage()) return std::nullopt;
  Page& page = pages_.back();
  page.last_submission = backend_.queue().next();
  // Returns the old offset and advances past the data: 100 bytes at offset 0 move used_ to 112.
  return page.buffer->At(std::exchange(used_, qor::AlignUp(used_ + size, kUploadAlignment)));
}

bool UploadPool::TurnPage() {
  // The current page is at the back, so the front one has gone unused the longest. Rotating makes
  // it current without allocating.
  if (!pages_.empty() && pages_.front().last_submission <= backend_.queue().Poll()) {
    std::ranges::rotate(pages_, pages_.begin() + 1);
  } else if (auto buffer = HostBuffer::Create(backend_, "Prismark uploads", kUploadPageBytes)) {
    pages_.push_back({std::move(buffer)});
  } else {
    return false;
  }
  used_ = 0;
  return true;
}

void UploadPool::Trim() {
  oversized_.reset();
  // Pages that a steady load cycles through are never this old.
  constexpr uint64_t kIdleSubmissions = 16;
  // A page last used by submission 100 can go once 116 has completed, provided more than 16 pages
  // exist.
  while (pages_.size() > kUploadPagesKept &&
         pages_.front().last_submission + kIdleSubmissions <= backend_.queue().completed()) {
    pages_.erase(pages_.begin());
  }
}

std::unique_ptr<DynamicHeap> DynamicHeap::Create(Backend& backend, uint32_t size) {
  std::unique_ptr<DynamicHeap> heap(new DynamicHeap(backend));
  // At least two pages, because the first is set aside for zeros and never handed out.
  heap->page_busy_until_.resize(std::max<uint64_t>(size / kPageBytes, 2));
  const bool storage = backend.info().constants_in_storage_buffers;
  heap->memory_ = HostBuffer::Create(
      backend, "Prismark dynamic heap", heap->size(),
      VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT | VK_BUFFER_USAGE_VERTEX_BUFFER_BIT |
          VK_BUFFER_USAGE_INDEX_BUFFER_BIT | (storage ? VK_BUFFER_USAGE_STORAGE_BUFFER_BIT : 0));
  if (!heap->memory_) return nullptr;
  heap->page_busy_until_[0] = kForever;
  std::memset(heap->memory_->At(0).data, 0, kZeroBytes);
  // Vulkan's alignments are powers of two, so the largest satisfies the others and subtracting 1
  // gives a mask: 256 becomes 255.
  heap->alignment_mask_ =
      std::max<uint64_t>({backend.limits().minUniformBufferOffsetAlignment,
                          storage ? backend.limits().minStorageBufferOffsetAlignment : 0, 16}) -
      1;
  return heap;
}

// A page is free if its number is at most `completed`. With 5 completed and pages at kForever, 7,
// 3, 4 and 9, a run of two starts at index 2.
std::optional<size_t> DynamicHeap::FindFreeRun(size_t pages, uint64_t completed) const {
  // Lowest first, so that a light load keeps touching the same few pages.
  const auto run = std::ranges::search_n(page_busy_until_, static_cast<ptrdiff_t>(pages), completed,
                                         std::less_equal());
  if (run.empty()) return std::nullopt;
  return run.begin() - page_busy_until_.begin();
}

bool DynamicHeap::TakePages(uint64_t size) {
  Queue& queue = backend_.queue();
  const size_t pages = qor::DivRoundUp(size, kPageBytes);
  auto first = FindFreeRun(pages, queue.Poll());
  // Waits for one submission at a time, so it stops as soon as a run is free. Submission next()
  // has not been made yet and cannot be waited for; if this frame's own pages fill the heap, the
  // call fails.
  while (!first && queue.completed() + 1 < queue.next()) {
    queue.Wait(queue.completed() + 1);
    first = FindFreeRun(pages, queue.completed());
  }
  if (!first) return false;
  std::ranges::fill(std::span(page_busy_until_).subspan(*first, pages), kThisFrame);
  cursor_ = *first * kPageBytes;
  end_ = cursor_ + pages * kPageBytes;
  return true;
}

void DynamicHeap::FinishFrame(uint64_t last_submission) {
  std::ranges::replace(page_busy_until_, kThisFrame, last_submission);
  // The current range now belongs to that submission, so the next frame must start with no room
  // left and take new pages.
  cursor_ = end_ = 0;
  ++frame_;
}

}  // namespace prismark::gfx
