#pragma once

#include <cstdint>
#include <vector>

#include "qor/graphics/memory/page_bitmap.h"

namespace qor::graphics {

class WatchTable;

// Reports the next write to a range of guest memory, by the guest or by the GPU, and then rests
// until it is armed again (SharedMemory::WatchRange). Destroying it disarms it.
//
// The callback runs on the writing thread under the global critical region. It must not arm,
// disarm or destroy a watch.
class RangeWatch {
 public:
  using Callback = void (*)(void* context);

  RangeWatch(Callback callback, void* context) : callback_(callback), context_(context) {}
  RangeWatch(const RangeWatch&) = delete;
  RangeWatch& operator=(const RangeWatch&) = delete;
  ~RangeWatch() { Disarm(); }

  void Disarm();

 private:
  friend class WatchTable;

  const Callback callback_;
  void* const context_;
  WatchTable* table_ = nullptr;  // Null while not armed.
  PageRun pages_;
};

// The armed watches, filed by address so that a write looks only at those near it. Callers hold
// the global critical region.
class WatchTable {
 public:
  explicit WatchTable(uint32_t page_count) : buckets_(BucketOf(page_count - 1) + 1) {}
  WatchTable(const WatchTable&) = delete;
  WatchTable& operator=(const WatchTable&) = delete;
  ~WatchTable() { Clear(); }

  // Moves a watch that is already armed.
  void Add(RangeWatch& watch, PageRun pages);
  void Remove(RangeWatch& watch);
  // Removes and calls every watch that shares a page with `pages`.
  void Fire(PageRun pages);
  // Removes every watch without calling it.
  void Clear();

 private:
  // Repeats the watch's pages so that passing over it does not touch it.
  struct Entry {
    PageRun pages;
    RangeWatch* watch;
  };

  static constexpr uint32_t kPagesPerBucket = 64;
  static constexpr uint32_t BucketOf(uint32_t page) { return page / kPagesPerBucket; }

  std::vector<std::vector<Entry>> buckets_;
};

}  // namespace qor::graphics
