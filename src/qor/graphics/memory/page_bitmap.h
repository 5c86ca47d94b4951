#pragma once

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <vector>

#include "qor/graphics/guest/xenos.h"

namespace qor::graphics {

// Consecutive pages.
struct PageRun {
  uint32_t first_page = 0;
  uint32_t page_count = 0;

  // The pages of 2^page_size_log2 bytes that hold a range of guest physical memory, up to its end.
  static constexpr PageRun Covering(uint32_t start, uint32_t length, uint32_t page_size_log2) {
    if (length == 0 || start >= xenos::kPhysicalMemorySize) return {};
    const uint32_t last = start + std::min(length, xenos::kPhysicalMemorySize - start) - 1;
    const uint32_t first_page = start >> page_size_log2;
    return {first_page, (last >> page_size_log2) - first_page + 1};
  }

  constexpr uint32_t end_page() const { return first_page + page_count; }
  bool operator==(const PageRun&) const = default;
};

// A bit for each page, all clear at first. Writers exclude one another; a reader needs no lock and
// sees each word either before or after a change.
class PageBitmap {
 public:
  static constexpr uint32_t kPagesPerWord = 64;

  PageBitmap() = default;
  explicit PageBitmap(uint32_t page_count)
      : words_((page_count + kPagesPerWord - 1) / kPagesPerWord) {}

  // The bits of the 64 pages around `page`, the first of them lowest.
  uint64_t WordOf(uint32_t page) const {
    return words_[page / kPagesPerWord].load(std::memory_order_acquire);
  }

  bool All(PageRun run) const {
    return Find(false, run.first_page, run.end_page()) == run.end_page();
  }
  bool Any(PageRun run) const {
    return Find(true, run.first_page, run.end_page()) != run.end_page();
  }

  void Assign(PageRun run, bool value);
  // `other` has the same size.
  void Assign(const PageBitmap& other);

  // Calls `visit(PageRun)` for each longest run of clear bits within `run`, in ascending order.
  template <typename Visitor>
  void ForEachClearRun(PageRun run, Visitor visit) const {
    ForEachRun(false, run, visit);
  }
  // The same for the runs of set bits. `visit` may change the bits of its own run.
  template <typename Visitor>
  void ForEachSetRun(PageRun run, Visitor visit) const {
    ForEachRun(true, run, visit);
  }

 private:
  template <typename Visitor>
  void ForEachRun(bool value, PageRun run, Visitor visit) const {
    const uint32_t end = run.end_page();
    for (uint32_t first = Find(value, run.first_page, end); first != end;) {
      const uint32_t run_end = Find(!value, first, end);
      visit(PageRun{first, run_end - first});
      first = Find(value, run_end, end);
    }
  }

  // The first page from `page` on whose bit is `value`, or `end` when there is none before it.
  uint32_t Find(bool value, uint32_t page, uint32_t end) const {
    const uint64_t inversion = value ? 0 : ~uint64_t{0};
    for (; page < end; page += kPagesPerWord - page % kPagesPerWord) {
      const uint64_t found = (WordOf(page) ^ inversion) >> (page % kPagesPerWord);
      if (found != 0) return std::min<uint32_t>(page + std::countr_zero(found), end);
    }
    return end;
  }

  std::vector<std::atomic<uint64_t>> words_;
};

}  // namespace qor::graphics
