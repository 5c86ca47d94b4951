// Runs of tiles as the rectangles that transfers draw and that compute shaders cover.
#include <algorithm>

#include "qor/base/bits.h"
#include "qor/graphics/draw/edram_geometry.h"
#include "qor/graphics/target/render_target_cache.h"

namespace qor::graphics {
namespace {

using Rectangle = RenderTargetCache::Transfer::Rectangle;

// Calls `visit(Rectangle)` for the partial first row, the whole rows and the partial last row of
// the tiles from `first` to `end`, in tiles.
template <typename Visitor>
void ForEachBlock(uint32_t first, uint32_t end, uint32_t row_length, Visitor visit) {
  // Each pass takes the largest block that starts at `first`, and its area is the number of tiles
  // to advance by. With rows of 10, the tiles from 7 to 34 give 3 by 1 at (7, 0), 10 by 2 at (0,
  // 1) and 4 by 1 at (0, 3). There are never more than three blocks, which the callers' array
  // sizes depend on. `row_length` must not be 0.
  while (first < end) {
    const uint32_t column = first % row_length;
    const uint32_t whole_rows = column == 0 ? (end - first) / row_length : 0;
    const Rectangle block{column, first / row_length, std::min(row_length - column, end - first),
                          std::max(whole_rows, 1u)};
    visit(block);
    first += block.width * block.height;
  }
}

// Calls `visit(Rectangle)` for what is left of `whole` above, beside and below the cutout.
template <typename Visitor>
void ForEachPieceAround(const Rectangle& whole, const Rectangle& cutout, Visitor visit) {
  const uint32_t right = whole.x + whole.width;
  const uint32_t bottom = whole.y + whole.height;
  const uint32_t cut_left = std::max(whole.x, cutout.x);
  const uint32_t cut_top = std::max(whole.y, cutout.y);
  const uint32_t cut_right = std::min(right, cutout.x + cutout.width);
  const uint32_t cut_bottom = std::min(bottom, cutout.y + cutout.height);
  // Without an overlap nothing is cut. An absent cutout is passed as an empty rectangle and ends
  // here too.
  if (cut_left >= cut_right || cut_top >= cut_bottom) return visit(whole);

  const uint32_t cut_height = cut_bottom - cut_top;
  // The pieces above and below have the full width and those beside only the cutout's height, so
  // none overlap. Cutting 320 by 32 at (160, 16) out of 800 by 64 at the origin leaves 800 by 16
  // at (0, 0), 160 by 32 at (0, 16), 320 by 32 at (480, 16) and 800 by 16 at (0, 48).
  for (const Rectangle& piece :
       {Rectangle{whole.x, whole.y, whole.width, cut_top - whole.y},
        Rectangle{whole.x, cut_top, cut_left - whole.x, cut_height},
        Rectangle{cut_right, cut_top, right - cut_right, cut_height},
        Rectangle{whole.x, cut_bottom, whole.width, bottom - cut_bottom}}) {
    // A cutout that covers everything therefore causes no visit, and GetRangeRectangles returns 0
    // for such a block.
    if (piece.width != 0 && piece.height != 0) visit(piece);
  }
}

// The word that the host depth store shaders read.
struct HostDepthStoreRectangle {
  uint32_t x_div_8 : 10;
  uint32_t y_div_8 : 10;
  // Stored less one so that ten bits reach 1024 units, or 8192 pixels; a width of 0 cannot be
  // expressed.
  uint32_t width_div_8_minus_1 : 10;
  uint32_t unused0 : 2 = 0;
};

}  // namespace

uint32_t RenderTargetCache::Transfer::GetRangeRectangles(uint32_t start_tiles, uint32_t end_tiles,
                                                         uint32_t base_tiles, uint32_t pitch_tiles,
                                                         xenos::MsaaSamples msaa_samples,
                                                         bool is_64bpp, Rectangle* rectangles,
                                                         const Rectangle* cutout) {
  if (start_tiles >= end_tiles || pitch_tiles == 0) return 0;
  const uint32_t tile_width = edram::TileWidthPixels(msaa_samples, is_64bpp);
  const uint32_t tile_height = edram::TileHeightPixels(msaa_samples);
  // Rows start at the target's base, so the tiles are counted from there before they are split
  // into rows and columns.
  const uint32_t first = edram::TileDistance(base_tiles, start_tiles);
  uint32_t count = 0;
  ForEachBlock(first, first + end_tiles - start_tiles, pitch_tiles, [&](const Rectangle& tiles) {
    const Rectangle pixels{tiles.x * tile_width, tiles.y * tile_height, tiles.width * tile_width,
                           tiles.height * tile_height};
    ForEachPieceAround(pixels, cutout != nullptr ? *cutout : Rectangle{},
                       [&](const Rectangle& piece) {
                         // `rectangles` is not checked for room: the caller provides
                         // kMaxRectangles entries or counts with null first.
                         if (rectangles != nullptr) rectangles[count] = piece;
                         ++count;
                       });
  });
  return count;
}

uint32_t RenderTargetCache::ResolveCopyDumpRectangle::GetDispatches(
    uint32_t pitch_tiles, uint32_t row_length_used,
    std::span<Dispatch, kMaxDispatches> dispatches) const {
  if (rows == 0) return 0;
  uint32_t count = 0;
  // The run is laid out as if rows were only `row_length_used` long, which lets whole rows join
  // into one block despite the gaps between them. The real pitch returns in the offset. With a
  // pitch of 10, 6 tiles used, three rows from row 1, a start of 4 and a last end of 2, the run is
  // 4 to 14 and the offsets are 14, 20 and 30.
  ForEachBlock(row_first_start, (rows - 1) * row_length_used + row_last_end, row_length_used,
               [&](const Rectangle& tiles) {
                 dispatches[count++] = {(row_first + tiles.y) * pitch_tiles + tiles.x, tiles.width,
                                        tiles.height};
               });
  return count;
}

void RenderTargetCache::GetHostDepthStoreRectangleInfo(const Transfer::Rectangle& rectangle,
                                                       xenos::MsaaSamples msaa_samples,
                                                       uint32_t& rectangle_constant,
                                                       uint32_t& group_count_x,
                                                       uint32_t& group_count_y) const {
  // An invocation stores eight samples of a row, and a group is eight invocations each way.
  constexpr uint32_t kUnit = 8;
  // The divisions drop remainders, so x, y and width have to be multiples of 8 pixels, and the
  // width at least 8.
  rectangle_constant = ToWord(HostDepthStoreRectangle{rectangle.x / kUnit, rectangle.y / kUnit,
                                                      rectangle.width / kUnit - 1});
  // Groups are counted in scaled samples, 64 across and 8 down, rounded up to cover the edge. An
  // unscaled rectangle of 80 by 16 pixels with two samples each way is 160 by 32 samples, which
  // takes 3 by 4 groups.
  group_count_x =
      DivRoundUp(rectangle.width * edram::SampleColumns(msaa_samples) * draw_resolution_scale_x_,
                 kUnit * kUnit);
  group_count_y = DivRoundUp(
      rectangle.height * edram::SampleRows(msaa_samples) * draw_resolution_scale_y_, kUnit);
}

}  // namespace qor::graphics
