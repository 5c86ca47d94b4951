// The lookup tables of smaa_weights.frag.glsl, computed at first use. Any thread.
#pragma once

#include <cstdint>
#include <vector>

namespace prismark {

struct SmaaTable {
  uint32_t width, height;
  std::vector<uint8_t> bytes;
};

// Two bytes a texel: how much of a pixel, and of the one over its edge, lies beyond the silhouette.
// Blocks go by the patterns at the line's two ends, and a block's texels by the distances to them.
//
// Straight lines have 5 x 5 blocks of 16 texels from column 0. Their distances are squared; an
// end's pattern is 3 for a crossing edge in the pixel's row plus 1 for one in the row above.
// Diagonals have 4 x 4 blocks of 20 texels from column 80. Their pattern is 1 when the stairs turn
// away from the pixel's side, 2 when they turn into it, and otherwise unknown.
//
// Only the first 80 rows are filled: the rest is the place of multisampled pictures' offsets.
const SmaaTable& SmaaAreaTable();

// One byte a texel: how many of a pair of pixels still belong to a line, 255 being both. The pair
// is read in one filtered sample, in 32nds: 21 for the nearer pixel, 7 for the farther, 3 and 1 for
// those above them. The column is the sample of crossing edges (at most 31), plus 32 when searching
// forwards; the row is 32 less the sample of the line's own edges (at most 15).
const SmaaTable& SmaaSearchTable();

}  // namespace prismark
