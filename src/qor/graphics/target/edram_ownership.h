#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "qor/graphics/draw/edram_geometry.h"
#include "qor/graphics/target/render_target_key.h"

namespace qor::graphics {

// Which render target holds the current contents of each EDRAM tile.
class EdramOwnership {
 public:
  struct Owners {
    RenderTargetKey current;
    // By depth format, the last target that held the tiles at the host's own depth precision. It
    // stays when others take over, so that depth which comes back unchanged loses nothing.
    std::array<RenderTargetKey, 2> host_depth;

    bool operator==(const Owners&) const = default;
  };

  EdramOwnership() { Reset(); }

  // No tile has an owner afterwards.
  void Reset() { ranges_.assign(1, Range{}); }

  // Calls `visit(start, end, owners)` for each stretch with the same owners among `count` tiles
  // from `first` on. The walk goes round the end of EDRAM, where a stretch always ends.
  template <typename Visitor>
  void ForEach(uint32_t first, uint32_t count, Visitor visit) const {
    ForEachSide(first, count, [&](uint32_t start, uint32_t end) {
      for (size_t i = IndexOf(start); i < ranges_.size() && ranges_[i].start < end; ++i) {
        visit(std::max(ranges_[i].start, start), std::min(EndOf(i), end), ranges_[i].owners);
      }
    });
  }

  // Gives `count` tiles from `first` on to `owner`.
  void Claim(RenderTargetKey owner, uint32_t first, uint32_t count, bool keeps_host_depth);

 private:
  // Lasts until the next range starts.
  struct Range {
    uint32_t start = 0;
    Owners owners;
  };

  // Calls `visit(start, end)` for the tiles before the end of EDRAM, then for those after it.
  template <typename Visitor>
  static void ForEachSide(uint32_t first, uint32_t count, Visitor visit) {
    if (count == 0) return;
    first = edram::WrapTile(first);
    const uint32_t end = first + std::min(count, xenos::kEdramTileCount);
    visit(first, std::min(end, xenos::kEdramTileCount));
    if (end > xenos::kEdramTileCount) visit(0u, end - xenos::kEdramTileCount);
  }

  size_t IndexOf(uint32_t tile) const {
    return std::ranges::upper_bound(ranges_, tile, {}, &Range::start) - ranges_.begin() - 1;
  }
  uint32_t EndOf(size_t index) const {
    return index + 1 < ranges_.size() ? ranges_[index + 1].start : xenos::kEdramTileCount;
  }
  // Makes a range start at the tile and returns its index.
  size_t SplitAt(uint32_t tile);

  // Ascending from tile 0; neighbours differ in their owners.
  std::vector<Range> ranges_;
};

}  // namespace qor::graphics
