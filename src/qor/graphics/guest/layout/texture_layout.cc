/*
 * Computes how a guest texture lies in memory: pitches, strides, level offsets and the extents
 * that really hold data. GetGuestTextureLayout sorts its arguments into a Shape, lays out the
 * base, then places the mips one after another from an origin of their own. Each stored piece goes
 * through LayOut, where strides and block extents must be set before the byte extent that is
 * derived from them. The small levels can share one packed piece, in which GetPackedMipOffset
 * finds their places. Large products are formed in 64 bits and capped.
 */
#include <algorithm>
#include <bit>

#include "qor/base/bits.h"
#include "qor/graphics/guest/format_info.h"
#include "qor/graphics/guest/layout/saturate.h"
#include "qor/graphics/guest/texture_util.h"

namespace qor::graphics::texture_util {
namespace {

using xenos::DataDimension;
using Level = GuestTextureLayout::Level;

// Levels whose shorter side is at most 16 texels share one tile, the packed tail.
constexpr uint32_t kPackedSizeLog2 = 4;

// For 5 this is 32 - 29 = 3. A size of 1 must give 0, which needs lzcnt(0) to be 32.
uint32_t CeilLog2(uint32_t n) { return 32 - lzcnt(n - 1); }
// `n` must not be zero, as it has no highest bit.
uint32_t FloorLog2(uint32_t n) { return 31 - lzcnt(n); }
uint32_t LevelSize(uint32_t size, uint32_t level) { return std::max(size >> level, 1u); }

// A 256x64 texture gives 6 - 4 = 2, the level whose short side is 16. Taking the maximum first
// keeps the subtraction from wrapping for shorter sides.
uint32_t FirstPackedLevel(uint32_t width, uint32_t height) {
  return std::max(CeilLog2(std::min(width, height)), kPackedSizeLog2) - kPackedSizeLog2;
}

// A texture's description with its depth and its layers told apart.
struct Shape {
  DataDimension dimension;
  uint32_t width;
  uint32_t height;
  uint32_t depth;
  uint32_t layers;
  bool is_tiled;
  const FormatInfo& format;
};

// One stored piece of a texture: a level, or a packed tail of the levels `first` to `last`.
struct Storage {
  uint32_t first;
  uint32_t last;
  bool is_packed;
  // The size, in texels, that the rows and slices are laid out for.
  uint64_t pitch_width;
  uint64_t pitch_height;
  uint64_t row_alignment_bytes;
};

// The slices of a 3D texture are part of its one layer; they are counted in Shape::depth instead.
uint32_t LayerCount(DataDimension dimension, uint32_t depth_or_array_size) {
  if (dimension == DataDimension::kCube) return xenos::kCubeFaceCount;
  return dimension == DataDimension::k2DOrStacked ? depth_or_array_size : 1;
}

void SetStrides(const Shape& shape, const Storage& storage, uint64_t pitch_blocks, Level& level) {
  constexpr uint64_t kTile = xenos::kTextureTileWidthHeight;
  const uint64_t row_bytes = AlignUp(pitch_blocks, kTile) * shape.format.bytes_per_block();
  level.row_pitch_bytes = SaturateBytes(AlignUp(row_bytes, storage.row_alignment_bytes));

  const uint64_t rows = DivRoundUp(storage.pitch_height, uint64_t{shape.format.block_height});
  level.slice_pitch_rows =
      shape.dimension == DataDimension::k1D ? 1 : SaturateBytes(AlignUp(rows, kTile));

  const uint64_t slices = shape.dimension == DataDimension::k3D
                              ? AlignUp(uint64_t{shape.depth}, uint64_t{xenos::kTextureTileDepth})
                              : 1;
  // Capping the slice before it is multiplied by the slice count keeps that product within 64
  // bits.
  const uint64_t slice_bytes =
      SaturateBytes(uint64_t{level.slice_pitch_rows} * level.row_pitch_bytes);
  level.layer_stride_bytes =
      SaturateBytes(AlignUp(slices * slice_bytes, uint64_t{xenos::kTexturePageSize}));
}

void SetBlockExtents(const Shape& shape, const Storage& storage, Level& level) {
  for (uint32_t mip = storage.first; mip <= storage.last; ++mip) {
    uint32_t x = 0, y = 0, z = 0;
    if (storage.is_packed) {
      // Levels in a tail start at different offsets, so the extents grow to the box around all of
      // them.
      GetPackedMipOffset(shape.width, shape.height, shape.depth, shape.format.format, mip, x, y, z);
    }
    x += DivRoundUp(LevelSize(shape.width, mip), shape.format.block_width);
    y += DivRoundUp(LevelSize(shape.height, mip), shape.format.block_height);
    z += LevelSize(shape.depth, mip);
    level.extent_x_blocks = std::max(level.extent_x_blocks, x);
    level.extent_y_blocks = std::max(level.extent_y_blocks, y);
    level.extent_z = std::max(level.extent_z, z);
  }
}

uint32_t LayerExtentBytes(const Shape& shape, uint32_t pitch_blocks, const Level& level) {
  const uint32_t block_bytes = shape.format.bytes_per_block();
  if (!shape.is_tiled) {
    // Counts up to the last used block, not the full pitch: one slice of 10 rows, a pitch of 256
    // and 20 blocks of 4 bytes give 9 * 256 + 80 = 2384. The extents are at least 1, so the
    // subtractions cannot wrap.
    const uint64_t last_row = SaturateBytes(uint64_t{level.extent_z - 1} * level.slice_pitch_rows +
                                            (level.extent_y_blocks - 1));
    return SaturateBytes(last_row * level.row_pitch_bytes +
                         uint64_t{level.extent_x_blocks} * block_bytes);
  }
  // The one-bit formats have blocks of less than a byte.
  const uint32_t block_bytes_log2 = FloorLog2(std::max(block_bytes, 1u));
  if (shape.dimension != DataDimension::k3D) {
    return GetTiledAddressUpperBound2D(level.extent_x_blocks, level.extent_y_blocks, pitch_blocks,
                                       block_bytes_log2);
  }
  // Slices are addressed by their pitch, which may be more than the rows that hold data.
  return GetTiledAddressUpperBound3D(level.extent_x_blocks, level.extent_y_blocks, level.extent_z,
                                     pitch_blocks, level.slice_pitch_rows, block_bytes_log2);
}

Level LayOut(const Shape& shape, const Storage& storage) {
  const uint32_t pitch_blocks =
      SaturateBytes(DivRoundUp(storage.pitch_width, uint64_t{shape.format.block_width}));
  Level level;
  SetStrides(shape, storage, pitch_blocks, level);
  SetBlockExtents(shape, storage, level);
  level.layer_extent_bytes = LayerExtentBytes(shape, pitch_blocks, level);
  // The last layer adds only its used bytes: six layers with a stride of 4096 and an extent of
  // 3000 take 3000 + 5 * 4096 = 23480.
  level.level_extent_bytes = SaturateBytes(level.layer_extent_bytes +
                                           uint64_t{shape.layers - 1} * level.layer_stride_bytes);
  return level;
}

// Mips are laid out as those of the next larger texture whose sides are powers of two.
Storage MipStorage(const Shape& shape, const GuestTextureLayout& layout, uint32_t mip) {
  const bool is_packed = mip == layout.packed_level;
  const auto pitch = [mip](uint64_t size) {
    // Rounding comes before the shift: a width of 100 is laid out as 128 >> 1 = 64 at level 1,
    // though the level itself has 50 texels.
    return std::max(std::bit_ceil(size) >> mip, uint64_t{1});
  };
  return {.first = mip,
          .last = is_packed ? layout.max_level : mip,
          .is_packed = is_packed,
          .pitch_width = pitch(shape.width),
          .pitch_height = pitch(shape.height),
          .row_alignment_bytes = shape.is_tiled ? 1 : xenos::kTextureLinearRowAlignmentBytes};
}

void LayOutMips(const Shape& shape, GuestTextureLayout& layout) {
  // When even level 0 is packed, the tail is stored under index 0; otherwise the mips begin at 1.
  const uint32_t first = std::min(layout.packed_level, 1u);
  // The packed level stands for the ones after it, so the loop stops there.
  const uint32_t last = std::min(layout.packed_level, layout.max_level);
  uint64_t offset = 0;
  for (uint32_t mip = first; mip <= last; ++mip) {
    const Level level = LayOut(shape, MipStorage(shape, layout, mip));
    layout.mips[mip] = level;
    layout.mip_offsets[mip] = static_cast<uint32_t>(offset);
    layout.mips_extent_bytes =
        std::max(layout.mips_extent_bytes, SaturateBytes(offset + level.level_extent_bytes));
    // The next level follows the full strides of all layers, whereas the total above ends at the
    // last used byte.
    offset = SaturateBytes(offset + uint64_t{shape.layers} * level.layer_stride_bytes);
  }
}

}  // namespace

bool GetPackedMipOffset(uint32_t width, uint32_t height, uint32_t depth,
                        xenos::TextureFormat format, uint32_t level, uint32_t& x_blocks,
                        uint32_t& y_blocks, uint32_t& z) {
  // Callers use the offsets without checking the result, so they must be zero for a level outside
  // the tail too.
  x_blocks = y_blocks = z = 0;
  const uint32_t first_packed = FirstPackedLevel(width, height);
  if (level < first_packed) return false;

  // The first three levels lie side by side across the short axis, the rest along the long one.
  const uint32_t place = level - first_packed;
  // Equal sides count as tall, so their first levels are offset in x.
  const bool is_wide = CeilLog2(height) < CeilLog2(width);
  if (place <= 2) {
    (is_wide ? y_blocks : x_blocks) = (1u << kPackedSizeLog2) >> place;
  } else {
    const uint32_t long_side_log2 = CeilLog2(is_wide ? width : height) - first_packed;
    // In a 256x64 texture the tail starts at level 2, and levels 2 to 4 sit at y = 16, 8 and 4.
    // Level 5 has place 3 and a long side of 2^6, so it sits at x = 32.
    const uint32_t offset = place - 2 <= long_side_log2 ? 1u << (long_side_log2 - (place - 2)) : 0;
    (is_wide ? x_blocks : y_blocks) = offset;
    // In blocks four texels wide such an offset divides down to 0, so z must also move to keep
    // levels apart. The factor is at least 1, even for a depth of 1.
    if (offset <= 3) {
      const uint32_t depth_log2 = CeilLog2(depth);
      z = xenos::kTextureTileDepth * (depth_log2 > place ? depth_log2 - place : 1);
    }
  }
  const FormatInfo& info = *FormatInfo::Get(format);
  x_blocks /= info.block_width;
  y_blocks /= info.block_height;
  return true;
}

GuestTextureLayout GetGuestTextureLayout(DataDimension dimension, uint32_t base_pitch_texels_div_32,
                                         uint32_t width, uint32_t height,
                                         uint32_t depth_or_array_size, bool is_tiled,
                                         xenos::TextureFormat format, bool has_packed_levels,
                                         bool has_base, uint32_t max_level) {
  const Shape shape{.dimension = dimension,
                    .width = width,
                    .height = dimension == DataDimension::k1D ? 1 : height,
                    .depth = dimension == DataDimension::k3D ? depth_or_array_size : 1,
                    .layers = LayerCount(dimension, depth_or_array_size),
                    .is_tiled = is_tiled,
                    .format = *FormatInfo::Get(format)};
  GuestTextureLayout layout;
  // Must precede the logarithms and the subtractions of 1 below, which need sizes above zero.
  if (shape.width == 0 || shape.height == 0 || shape.depth == 0 || shape.layers == 0) return layout;

  layout.array_size = shape.layers;
  // A 1D texture can be wide enough to ask for more levels than the record has.
  layout.max_level = std::min({FloorLog2(std::max({shape.width, shape.height, shape.depth})),
                               max_level, xenos::kTextureMaxMips - 1});
  layout.packed_level = has_packed_levels ? FirstPackedLevel(shape.width, shape.height)
                                          : GuestTextureLayout::kNoPackedLevel;
  if (has_base) {
    const uint64_t pitch = uint64_t{base_pitch_texels_div_32} * xenos::kTextureTileWidthHeight;
    // The base takes its pitch from the caller, not from its width. Even when packed it covers
    // level 0 alone; the other tail levels belong to the mips' storage.
    layout.base = LayOut(shape, {.first = 0,
                                 .last = 0,
                                 .is_packed = layout.packed_level == 0,
                                 .pitch_width = pitch,
                                 .pitch_height = shape.height,
                                 .row_alignment_bytes = 1});
  }
  if (layout.max_level != 0) LayOutMips(shape, layout);
  return layout;
}

}  // namespace qor::graphics::texture_util
