/*
 * Hands stretches of EDRAM tiles to a new owner by splitting the sorted range list at both ends,
 * rewriting what lies between and merging neighbours that have become equal.
 */
#include "qor/graphics/target/edram_ownership.h"

namespace qor::graphics {

void EdramOwnership::Claim(RenderTargetKey owner, uint32_t first, uint32_t count,
                           bool keeps_host_depth) {
  ForEachSide(first, count, [&](uint32_t start, uint32_t end) {
    // Splitting the start first keeps first_index valid, as the second split inserts behind it.
    const size_t first_index = SplitAt(start);
    const size_t end_index = SplitAt(end);
    for (size_t i = first_index; i < end_index; ++i) {
      ranges_[i].owners.current = owner;
      if (keeps_host_depth) ranges_[i].owners.host_depth[owner.resource_format] = owner;
    }
  });
  ranges_.erase(std::ranges::unique(ranges_, {}, &Range::owners).begin(), ranges_.end());
}

size_t EdramOwnership::SplitAt(uint32_t tile) {
  if (tile == xenos::kEdramTileCount) return ranges_.size();
  const size_t index = IndexOf(tile);
  if (ranges_[index].start == tile) return index;
  // Splitting ranges that start at 0 and 100 at tile 40 gives 0, 40 and 100, and returns 1.
  ranges_.insert(ranges_.begin() + index + 1, Range{tile, ranges_[index].owners});
  return index + 1;
}

}  // namespace qor::graphics
