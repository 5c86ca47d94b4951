/*
 * Keeps a page bitmap and a coarser block bitmap in step: marking sets the pages and their blocks,
 * and clearing drops a block's bit once its word of pages is zero.
 */
#include "qor/graphics/texture/scaled_resolve_pages.h"

namespace qor::graphics {

ScaledResolvePages::ScaledResolvePages(uint32_t page_count)
    : pages_(page_count),
      blocks_((page_count + PageBitmap::kPagesPerWord - 1) / PageBitmap::kPagesPerWord) {}

PageRun ScaledResolvePages::BlocksOf(PageRun run) {
  if (run.page_count == 0) return {};
  const uint32_t first = run.first_page / PageBitmap::kPagesPerWord;
  // With 64 pages to a block, pages 60 to 130 give first = 0 and a count of 130 / 64 - 0 + 1 = 3.
  return {first, (run.end_page() - 1) / PageBitmap::kPagesPerWord - first + 1};
}

void ScaledResolvePages::Mark(PageRun run) {
  pages_.Assign(run, true);
  blocks_.Assign(BlocksOf(run), true);
}

void ScaledResolvePages::Clear(PageRun run, bool pre_mask) {
  if (!pre_mask) {
    pages_.Assign(run, false);
    ForgetEmptyBlocks(BlocksOf(run));
    return;
  }
  blocks_.ForEachSetRun(BlocksOf(run), [&](PageRun marked) {
    // Clipped to the run, since a marked block may hold pages outside it that must stay marked.
    const uint32_t first = std::max(run.first_page, marked.first_page * PageBitmap::kPagesPerWord);
    const uint32_t end = std::min(run.end_page(), marked.end_page() * PageBitmap::kPagesPerWord);
    pages_.Assign({first, end - first}, false);
    ForgetEmptyBlocks(marked);
  });
}

void ScaledResolvePages::ForgetEmptyBlocks(PageRun blocks) {
  for (uint32_t block = blocks.first_page; block < blocks.end_page(); ++block) {
    if (pages_.WordOf(block * PageBitmap::kPagesPerWord) == 0) blocks_.Assign({block, 1}, false);
  }
}

}  // namespace qor::graphics
