/*
 * Compares the range query on a 256-bit map with a plain bit-by-bit answer, for each pair of
 * bounds, on maps with bits at and around the edges of the 64-bit words.
 */
#include "qor/base/bits.h"

#include <gtest/gtest.h>

#include <array>

namespace qor {
namespace {

TEST(AnyBitSet, AgreesWithEachBitAskedAloneForEveryRange) {
  using Bitmap = std::array<uint64_t, 4>;
  const Bitmap bitmaps[] = {
      {},
      {1, 0, 0, 0},
      {uint64_t{1} << 63, 0, 0, 0},
      {0, 1, 0, 0},
      {0, 0, 0, uint64_t{1} << 63},
      {0, 0x00F0000000000000, 0, 0},
      {0x5555555555555555, 0, ~uint64_t{0}, 0},
  };
  for (const Bitmap& bitmap : bitmaps) {
    for (uint32_t first = 0; first <= 256; ++first) {
      bool any = false;
      for (uint32_t end = first; end <= 256; ++end) {
        ASSERT_EQ(AnyBitSet(bitmap, first, end), any)
            << std::hex << bitmap[0] << ' ' << bitmap[1] << ' ' << bitmap[2] << ' ' << bitmap[3]
            << std::dec << " from " << first << " to " << end;
        // The bit at `end` joins only after the comparison, because the range excludes its end; an
        // empty range is therefore false.
        if (end < 256) any |= (bitmap[end / 64] >> end % 64 & 1) != 0;
      }
    }
  }
}

}  // namespace
}  // namespace qor
