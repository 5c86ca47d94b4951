#pragma once

#include "qor/graphics/memory/page_bitmap.h"

namespace qor::graphics {

// The texture pages whose latest data a scaled resolve wrote, with a block bit for each 64 pages
// that says whether any of them is marked. Guest writes anywhere clear their pages, so the clearing
// may look at the blocks first and leave the unmarked ones alone; the result is the same.
// Writers exclude one another (the texture cache holds the global critical region); readers need
// no lock.
class ScaledResolvePages {
 public:
  ScaledResolvePages() = default;
  explicit ScaledResolvePages(uint32_t page_count);

  bool Any(PageRun run) const { return pages_.Any(run); }
  void Mark(PageRun run);
  // With `pre_mask`, only the blocks that hold a marked page are scanned.
  void Clear(PageRun run, bool pre_mask);

 private:
  // The blocks that hold the pages of `run`.
  static PageRun BlocksOf(PageRun run);
  // Clears the block bits of those of `blocks` whose pages are all clear.
  void ForgetEmptyBlocks(PageRun blocks);

  PageBitmap pages_;
  PageBitmap blocks_;
};

}  // namespace qor::graphics
