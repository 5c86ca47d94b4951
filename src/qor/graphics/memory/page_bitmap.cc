/*
 * Rewrites bits by whole words, each published with a release store that pairs with the acquire
 * load in WordOf.
 */
#include "qor/graphics/memory/page_bitmap.h"

namespace qor::graphics {

void PageBitmap::Assign(PageRun run, bool value) {
  for (uint32_t page = run.first_page; page < run.end_page();) {
    const uint32_t shift = page % kPagesPerWord;
    const uint32_t count = std::min(kPagesPerWord - shift, run.end_page() - page);
    // count is 1 to 64, so no shift reaches 64; pages 60 to 69 take bits 60-63, then bits 0-5 of
    // the next word.
    const uint64_t mask = (~uint64_t{0} >> (kPagesPerWord - count)) << shift;
    // Load and store are separate steps, so a concurrent writer's change to this word could be
    // lost.
    const uint64_t word = WordOf(page);
    words_[page / kPagesPerWord].store(value ? word | mask : word & ~mask,
                                       std::memory_order_release);
    page += count;
  }
}

void PageBitmap::Assign(const PageBitmap& other) {
  for (size_t i = 0; i < words_.size(); ++i) {
    words_[i].store(other.words_[i].load(std::memory_order_relaxed), std::memory_order_release);
  }
}

}  // namespace qor::graphics
