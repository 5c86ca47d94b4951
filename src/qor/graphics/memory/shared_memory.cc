/*
 * Tracks, with one bit per page, which parts of the host GPU's copy are current and which hold
 * data the GPU wrote. A request collects the stale pages, merges them into runs, has memory backed
 * for them and passes them to the backend's UploadRanges. The backend calls MakeRangeValid, which
 * sets the bits and arms the access callbacks; the next guest write returns through
 * MemoryInvalidationCallback, which clears the bits and fires the watches. Some methods call
 * others that acquire the global critical region while already holding it, so it has to be
 * re-entrant.
 */
#include "qor/graphics/memory/shared_memory.h"

#include <algorithm>
#include <bit>

#include "qor/logging/log.h"
#include "qor/memory/global_critical_region.h"
#include "qor/memory/host_pages.h"

namespace qor::graphics {

using thread::global_critical_region;

// The bitmaps are sized by page_count(), which reads page_size_log2_, so that member must stay
// declared before them.
SharedMemory::SharedMemory(memory::Memory& memory)
    : memory_(memory),
      page_size_log2_(std::countr_zero(memory::page_size())),
      valid_(page_count()),
      gpu_written_(page_count()),
      watches_(page_count()) {}

SharedMemory::~SharedMemory() { ShutdownCommon(); }

void SharedMemory::InitializeCommon() {
  // A repeated initialization would otherwise lose the earlier callback handle and leave that
  // callback registered.
  ShutdownCommon();
  invalidation_callback_ = memory_.RegisterPhysicalMemoryInvalidationCallback(
      [](void* context, uint32_t start, uint32_t length, bool exact) {
        return static_cast<SharedMemory*>(context)->MemoryInvalidationCallback(start, length,
                                                                               exact);
      },
      this);
}

void SharedMemory::ShutdownCommon() {
  if (invalidation_callback_ != nullptr) {
    memory_.UnregisterPhysicalMemoryInvalidationCallback(invalidation_callback_);
    invalidation_callback_ = nullptr;
  }
  // InitializeCommon passes through here, so InitializeSparseHostGpuMemory has to be called after
  // it, or the granule size is lost.
  sparse_granule_log2_ = 0;
  const auto lock = global_critical_region::Acquire();
  valid_.Assign({0, page_count()}, false);
  gpu_written_.Assign({0, page_count()}, false);
  watches_.Clear();
  global_watches_.clear();
}

void SharedMemory::ClearCache() { InvalidateAllPages(); }

void SharedMemory::InitializeSparseHostGpuMemory(uint32_t granule_log2) {
  // The granule size must not be 0, which EnsureBacked reads as a copy that is fully backed.
  sparse_granule_log2_ = granule_log2;
  backed_granules_ = PageBitmap(kBufferSize >> granule_log2);
}

bool SharedMemory::AllocateSparseHostGpuMemoryRange(uint32_t, uint32_t) {
  QOR_GPU_LOG_ERROR("Shared memory: This backend cannot allocate sparse memory");
  return false;
}

bool SharedMemory::RequestRange(uint32_t start, uint32_t length) {
  const Range range{start, length};
  return RequestRanges({&range, 1});
}

bool SharedMemory::RequestRanges(std::span<const Range> ranges) {
  stale_requests_.clear();
  for (const auto& [start, length] : ranges) {
    if (length == 0) continue;
    // One bad range fails the whole request before anything is uploaded, even for the ranges ahead
    // of it.
    if (!xenos::IsInPhysicalMemory(start, length)) return false;
    const PageRun pages = PagesOf(start, length);
    // One stale page is enough to file the whole run; CollectUploadRuns picks out the stale pages
    // under the lock.
    if (!valid_.All(pages)) stale_requests_.push_back(pages);
  }
  if (stale_requests_.empty()) return true;

  CollectUploadRuns();
  // Every run is backed before the first upload, and a failure to back one means that nothing is
  // uploaded.
  return std::ranges::all_of(upload_runs_, [this](PageRun run) { return EnsureBacked(run); }) &&
         UploadRanges(upload_runs_);
}

void SharedMemory::CollectUploadRuns() {
  // Ascending order lets next_page alone tell which pages an earlier request has covered.
  std::ranges::sort(stale_requests_, {}, &PageRun::first_page);
  upload_runs_.clear();
  const auto append = [this](PageRun run) {
    if (!upload_runs_.empty() && upload_runs_.back().end_page() == run.first_page) {
      upload_runs_.back().page_count += run.page_count;
    } else {
      upload_runs_.push_back(run);
    }
  };

  const auto lock = global_critical_region::Acquire();
  uint32_t next_page = 0;
  for (const PageRun& request : stale_requests_) {
    if (request.end_page() <= next_page) continue;
    // With requests for pages 2 to 5 and 4 to 9, the second is cut to 6 to 9. If all are stale,
    // append joins the two into one run of eight pages from page 2.
    const uint32_t first = std::max(request.first_page, next_page);
    next_page = request.end_page();
    valid_.ForEachClearRun({first, next_page - first}, append);
  }
}

bool SharedMemory::EnsureBacked(PageRun pages) {
  if (sparse_granule_log2_ == 0) return true;
  const auto [start, length] = BytesOf(pages);
  bool backed = true;
  // Granules and pages differ in size, so the run goes through bytes and is rounded outwards. With
  // 4 KiB pages and 64 KiB granules, pages 15 and 16 need granules 0 and 1.
  backed_granules_.ForEachClearRun(
      PageRun::Covering(start, length, sparse_granule_log2_), [&](PageRun granules) {
        backed =
            backed && AllocateSparseHostGpuMemoryRange(granules.first_page, granules.page_count);
        // Only granules that were really backed are marked, so a later request tries the failed
        // ones again.
        if (backed) backed_granules_.Assign(granules, true);
      });
  return backed;
}

void SharedMemory::MakeRangeValid(uint32_t start, uint32_t length, bool written_by_gpu) {
  const PageRun pages = PagesOf(start, length);
  if (pages.page_count == 0) return;
  // Held until the access callbacks are enabled, so that no invalidation can come between marking
  // the pages and watching them.
  const auto lock = global_critical_region::Acquire();
  valid_.Assign(pages, true);
  gpu_written_.Assign(pages, written_by_gpu);
  if (invalidation_callback_ != nullptr) {
    const auto [page_start, page_length] = BytesOf(pages);
    memory_.EnablePhysicalMemoryAccessCallbacks(page_start, page_length);
  }
}

void SharedMemory::RangeWrittenByGpu(uint32_t start, uint32_t length) {
  const PageRun pages = PagesOf(start, length);
  if (pages.page_count == 0) return;
  const auto lock = global_critical_region::Acquire();
  // Writes by the GPU do not pass through MemoryInvalidationCallback, so the watches are fired
  // here.
  FireWatches(pages);
  MakeRangeValid(start, length, /*written_by_gpu=*/true);
}

void SharedMemory::InvalidateAllPages() {
  MemoryInvalidationCallback(0, kBufferSize, /*exact=*/true);
}

void SharedMemory::SetSystemPageBlocksValidWithGpuDataWritten() {
  const auto lock = global_critical_region::Acquire();
  // A page marked in gpu_written_ is also marked in valid_, because the two are set and cleared
  // together. The copy can therefore only clear valid bits, never revive a stale page. No watch
  // fires.
  valid_.Assign(gpu_written_);
}

SharedMemory::Range SharedMemory::MemoryInvalidationCallback(uint32_t start, uint32_t length,
                                                             bool exact) {
  PageRun pages = PagesOf(start, length);
  if (pages.page_count == 0) return {0, UINT32_MAX};
  const auto lock = global_critical_region::Acquire();
  // Must come before the bits are cleared, since it reads gpu_written_. The written pages
  // themselves are given up even if the GPU wrote them.
  if (!exact) pages = WidenUpToGpuWritten(pages);
  valid_.Assign(pages, false);
  gpu_written_.Assign(pages, false);
  FireWatches(pages);
  return BytesOf(pages);
}

// Grows to the borders of the 64-page blocks at most: a game that fills a buffer then faults once
// a block, and a stray write costs no more than a block's upload.
PageRun SharedMemory::WidenUpToGpuWritten(PageRun pages) const {
  constexpr uint32_t kBlock = PageBitmap::kPagesPerWord;
  const uint32_t first = pages.first_page;
  const uint32_t last = pages.end_page() - 1;
  // Keeps the bits below the first page. If pages 70 and 71 are written and the GPU wrote 66 and
  // 80, bit 2 remains here, its bit width is 3, and the run starts at 64 + 3 = 67. Bit 16 remains
  // in `after`, so the run ends before page 80.
  const uint64_t before = gpu_written_.WordOf(first) & ((uint64_t{1} << (first % kBlock)) - 1);
  // Shifting ~1 keeps the shift below 64 even for a block's last page. With no bit left,
  // countr_zero gives 64, the block's end.
  const uint64_t after = gpu_written_.WordOf(last) & (~uint64_t{1} << (last % kBlock));
  const uint32_t wide_first = first - first % kBlock + std::bit_width(before);
  const uint32_t wide_end = last - last % kBlock + std::countr_zero(after);
  return {wide_first, wide_end - wide_first};
}

void SharedMemory::WatchRange(RangeWatch& watch, uint32_t start, uint32_t length) {
  const PageRun pages = PagesOf(start, length);
  // WatchTable::Add needs at least one page, as it takes end_page() - 1. An empty range also lifts
  // an earlier arming.
  if (pages.page_count == 0) return watch.Disarm();
  const auto lock = global_critical_region::Acquire();
  watches_.Add(watch, pages);
}

void SharedMemory::RegisterGlobalWatch(GlobalWatchCallback callback, void* context) {
  const auto lock = global_critical_region::Acquire();
  global_watches_.push_back({callback, context});
}

void SharedMemory::UnregisterGlobalWatch(void* context) {
  const auto lock = global_critical_region::Acquire();
  // Removes all registrations with this context, whatever their callbacks.
  std::erase_if(global_watches_,
                [context](const GlobalWatch& watch) { return watch.context == context; });
}

void SharedMemory::FireWatches(PageRun pages) {
  const auto [start, length] = BytesOf(pages);
  // A callback must not register or unregister a global watch, which would change the vector
  // during this loop.
  for (const GlobalWatch& watch : global_watches_) watch.callback(watch.context, start, length);
  watches_.Fire(pages);
}

SharedMemory::Range SharedMemory::BytesOf(PageRun pages) const {
  return {pages.first_page << page_size_log2_, pages.page_count << page_size_log2_};
}

}  // namespace qor::graphics
