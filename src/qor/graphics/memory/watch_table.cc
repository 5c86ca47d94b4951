/*
 * Files each armed watch in every 64-page bucket that its range touches, so that a write scans
 * only the buckets it overlaps itself. Firing removes a watch before calling it, which makes each
 * arming good for one report. A watch's table_ and pages_ must match its bucket entries, because
 * removal finds them that way.
 */
#include "qor/graphics/memory/watch_table.h"

#include <algorithm>

#include "qor/memory/global_critical_region.h"

namespace qor::graphics {

void RangeWatch::Disarm() {
  const auto lock = thread::global_critical_region::Acquire();
  if (table_ != nullptr) table_->Remove(*this);
}

void WatchTable::Add(RangeWatch& watch, PageRun pages) {
  // Comes first because Remove needs the old pages_ to find the old entries.
  if (watch.table_ != nullptr) watch.table_->Remove(watch);
  watch.table_ = this;
  watch.pages_ = pages;
  // Pages 60 to 130 are filed in buckets 0, 1 and 2.
  for (uint32_t i = BucketOf(pages.first_page); i <= BucketOf(pages.end_page() - 1); ++i) {
    buckets_[i].push_back({pages, &watch});
  }
}

void WatchTable::Remove(RangeWatch& watch) {
  const PageRun pages = watch.pages_;
  for (uint32_t i = BucketOf(pages.first_page); i <= BucketOf(pages.end_page() - 1); ++i) {
    std::vector<Entry>& bucket = buckets_[i];
    *std::ranges::find(bucket, &watch, &Entry::watch) = bucket.back();
    bucket.pop_back();
  }
  watch.table_ = nullptr;
}

void WatchTable::Fire(PageRun pages) {
  for (uint32_t i = BucketOf(pages.first_page); i <= BucketOf(pages.end_page() - 1); ++i) {
    std::vector<Entry>& bucket = buckets_[i];
    // Backwards, because a removal fills its gap with the last entry.
    for (size_t position = bucket.size(); position-- > 0;) {
      const auto [watched, watch] = bucket[position];
      if (watched.first_page >= pages.end_page() || pages.first_page >= watched.end_page())
        continue;
      // Takes the watch out of all its buckets, so one that spans several is called only once.
      Remove(*watch);
      watch->callback_(watch->context_);
    }
  }
}

void WatchTable::Clear() {
  for (std::vector<Entry>& bucket : buckets_) {
    for (const Entry& entry : bucket) entry.watch->table_ = nullptr;
    bucket.clear();
  }
}

}  // namespace qor::graphics
