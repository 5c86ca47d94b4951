/*
 * Cuts aligned ranges from one current page until the next range does not fit. That page is then
 * flushed and joins full_, Reclaim moves it to free_ once the GPU is past it, and TurnPage reuses
 * free pages before it creates new ones.
 */
#include "qor/ui/graphics_upload_buffer_pool.h"

#include <algorithm>
#include <iterator>

#include "qor/base/bits.h"

namespace qor::ui {

void GraphicsUploadBufferPool::FlushWrites() {
  if (!current_ || used_ == flushed_) return;
  FlushRange({current_.get(), flushed_, used_ - flushed_});
  flushed_ = used_;
}

void GraphicsUploadBufferPool::Reclaim(uint64_t completed_index) {
  // Usage indices never decrease, so the first page still in use ends the search: with last uses
  // 3, 4 and 6, completing 4 frees two.
  const auto busy = std::ranges::find_if(
      full_, [&](const auto& page) { return page->last_use > completed_index; });
  std::move(full_.begin(), busy, std::back_inserter(free_));
  full_.erase(full_.begin(), busy);
}

void GraphicsUploadBufferPool::ClearCache() {
  current_.reset();
  full_.clear();
  free_.clear();
}

auto GraphicsUploadBufferPool::Take(uint64_t usage_index, size_t size, size_t alignment)
    -> std::optional<Range> {
  if (size > page_size_) return {};
  // Asking for at least one byte makes an empty request turn the page too when there is no current
  // one.
  if (Room(alignment) < std::max<size_t>(size, 1) && !TurnPage()) return {};
  const size_t offset = AlignUp(used_, alignment);
  used_ = offset + size;
  current_->last_use = usage_index;
  return Range{current_.get(), offset, size};
}

auto GraphicsUploadBufferPool::TakePartial(uint64_t usage_index, size_t size, size_t alignment)
    -> std::optional<Range> {
  if (alignment > page_size_) return {};
  if (Room(alignment) < alignment && !TurnPage()) return {};
  // With 100 bytes used of a 1024-byte page and an alignment of 256, a request for 1000 gets 768.
  return Take(usage_index, std::min(size, AlignDown(Room(alignment), alignment)), alignment);
}

size_t GraphicsUploadBufferPool::Room(size_t alignment) const {
  // The minimum keeps the subtraction from wrapping when aligning goes past the page's end.
  return current_ ? page_size_ - std::min(AlignUp(used_, alignment), page_size_) : 0;
}

bool GraphicsUploadBufferPool::TurnPage() {
  // FlushWrites sees only the current page, so this must come before the page is put away.
  FlushWrites();
  if (current_) full_.push_back(std::move(current_));
  used_ = flushed_ = 0;
  if (free_.empty()) {
    current_ = CreatePage();
  } else {
    current_ = std::move(free_.back());
    free_.pop_back();
  }
  return current_ != nullptr;
}

}  // namespace qor::ui
