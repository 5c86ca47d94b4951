#include "qor/graphics/texture/scaled_resolve_pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace qor::graphics {
namespace {

constexpr uint32_t kPages = 1000;

// Marks and clears at random, with and without masking the blocks, against a plain list of pages.
TEST(ScaledResolvePages, ClearingGivesTheSameWithOrWithoutMaskingTheBlocks) {
  for (const bool pre_mask : {false, true}) {
    SCOPED_TRACE(pre_mask);
    ScaledResolvePages pages(kPages);
    std::vector<bool> expected(kPages);
    std::mt19937 random(7);
    for (int step = 0; step < 2000; ++step) {
      const uint32_t first = random() % kPages;
      // Mostly short runs, as resolves and guest writes make them, and now and then a long one.
      const uint32_t count = 1 + random() % (step % 10 == 0 ? kPages - first : 70);
      const PageRun run{first, std::min(count, kPages - first)};
      const bool mark = random() % 3 == 0;
      if (mark) {
        pages.Mark(run);
      } else {
        pages.Clear(run, pre_mask);
      }
      for (uint32_t page = run.first_page; page < run.end_page(); ++page) expected[page] = mark;
      for (uint32_t page = 0; page < kPages; page += 13) {
        const auto end = expected.begin() + std::min(page + 13, kPages);
        ASSERT_EQ(pages.Any({page, 13}), std::find(expected.begin() + page, end, true) != end)
            << "step " << step << ", pages from " << page;
      }
    }
  }
}

// A block whose pages were cleared one by one is found again when a page in it is marked anew.
TEST(ScaledResolvePages, ABlockEmptiedAndMarkedAgainIsCleared) {
  ScaledResolvePages pages(kPages);
  pages.Mark({130, 2});
  pages.Clear({130, 1}, /*pre_mask=*/true);
  pages.Clear({131, 1}, /*pre_mask=*/false);
  EXPECT_FALSE(pages.Any({128, 64}));
  pages.Mark({190, 1});
  pages.Clear({0, kPages}, /*pre_mask=*/true);
  EXPECT_FALSE(pages.Any({0, kPages}));
}

}  // namespace
}  // namespace qor::graphics
