#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "qor/graphics/guest/xenos.h"
#include "qor/graphics/memory/page_bitmap.h"
#include "qor/graphics/memory/watch_table.h"
#include "qor/memory/memory.h"

namespace qor::graphics {

// Knows, page by page, whether a backend's copy of guest physical memory on the host GPU is
// current, has the backend upload what is not, and tells watchers of writes.
//
// Everything runs on the backend's thread, except that guest writes arrive in
// MemoryInvalidationCallback on the writing thread; the state they share is changed under the
// global critical region.
class SharedMemory {
 public:
  static constexpr uint32_t kBufferSize = xenos::kPhysicalMemorySize;

  // A start address and a length, in bytes.
  using Range = std::pair<uint32_t, uint32_t>;
  // Told of every write, as whole pages, under the rules of a RangeWatch's callback.
  using GlobalWatchCallback = void (*)(void* context, uint32_t start, uint32_t length);

  SharedMemory(const SharedMemory&) = delete;
  SharedMemory& operator=(const SharedMemory&) = delete;
  virtual ~SharedMemory();

  virtual void ClearCache();

  // Makes ranges current in the GPU's copy. False when one passes the end of memory or cannot be
  // backed or uploaded. Takes no lock when all is current.
  bool RequestRange(uint32_t start, uint32_t length);
  bool RequestRanges(std::span<const Range> ranges);

  // The GPU writes a range that has been requested: from now on its copy is the true one.
  void RangeWrittenByGpu(uint32_t start, uint32_t length);

  void InvalidateAllPages();
  // Leaves valid only the pages that the GPU wrote.
  void SetSystemPageBlocksValidWithGpuDataWritten();

  // Invalidates the pages of a written range and fires their watches; returns those pages. A range
  // that is not exact grows over its neighbours, which saves a fault for each, but never into a
  // page that the GPU wrote.
  Range MemoryInvalidationCallback(uint32_t start, uint32_t length, bool exact);

  // Guest writes are noticed only in valid pages: arm the watch, then request the range.
  void WatchRange(RangeWatch& watch, uint32_t start, uint32_t length);
  void RegisterGlobalWatch(GlobalWatchCallback callback, void* context);
  void UnregisterGlobalWatch(void* context);

  memory::Memory& memory() const { return memory_; }
  uint32_t page_size_log2() const { return page_size_log2_; }

 protected:
  explicit SharedMemory(memory::Memory& memory);

  void InitializeCommon();
  void ShutdownCommon();

  // From now on granules of this size are backed on demand, before anything is uploaded into them.
  void InitializeSparseHostGpuMemory(uint32_t granule_log2);
  uint32_t sparse_granule_log2() const { return sparse_granule_log2_; }
  // Backs granules that have no memory yet. Only a backend with sparse memory overrides it.
  virtual bool AllocateSparseHostGpuMemoryRange(uint32_t first_granule, uint32_t granule_count);

  // Copies invalid pages, in ascending and separate runs, to the GPU. It calls MakeRangeValid
  // before it reads them, so that a write during the copy invalidates them again. No lock is held.
  virtual bool UploadRanges(std::span<const PageRun> runs) = 0;

  // Marks the range's pages valid and watches them for guest writes.
  void MakeRangeValid(uint32_t start, uint32_t length, bool written_by_gpu);

 private:
  struct GlobalWatch {
    GlobalWatchCallback callback;
    void* context;
  };

  uint32_t page_count() const { return kBufferSize >> page_size_log2_; }
  PageRun PagesOf(uint32_t start, uint32_t length) const {
    return PageRun::Covering(start, length, page_size_log2_);
  }
  Range BytesOf(PageRun pages) const;

  void CollectUploadRuns();
  bool EnsureBacked(PageRun pages);
  PageRun WidenUpToGpuWritten(PageRun pages) const;
  void FireWatches(PageRun pages);

  memory::Memory& memory_;
  const uint32_t page_size_log2_;
  void* invalidation_callback_ = nullptr;

  // Changed under the global critical region.
  PageBitmap valid_;
  PageBitmap gpu_written_;
  WatchTable watches_;
  std::vector<GlobalWatch> global_watches_;

  uint32_t sparse_granule_log2_ = 0;  // 0 when the copy is fully backed.
  PageBitmap backed_granules_;

  // Kept between requests for their storage.
  std::vector<PageRun> stale_requests_;
  std::vector<PageRun> upload_runs_;
};

}  // namespace qor::graphics
