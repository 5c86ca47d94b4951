/*
 * Finds which guest samples a fragment covers and where they lie in the EDRAM buffer.
 * FSI_LoadSampleMask puts the host's coverage into guest order, and FSI_LoadEdramOffsets turns the
 * pixel's position into the place of its sample 0 in each layout. The depth address is complete
 * after that, whereas the colour offsets still lack a base, which each target adds before wrapping
 * the sum. FSI_AddSampleOffset then leads from sample 0 to the others.
 */
#include "qor/graphics/spirv/backend/edram_addressing.h"

#include "qor/graphics/spirv/branching.h"
#include "qor/graphics/spirv/resources.h"

namespace qor::graphics::spirv {
namespace {

// A tile's size in words at the draw resolution scale.
struct Tile {
  explicit Tile(const SpirvTranslatorConfig& config)
      : width(xenos::kEdramTileWidthSamples * config.draw_resolution_scale_x),
        height(xenos::kEdramTileHeightSamples * config.draw_resolution_scale_y) {}

  uint32_t half_width() const { return width / 2; }
  uint32_t size() const { return width * height; }

  uint32_t width;
  uint32_t height;
};

Value LoadSampleCoordinate(const Context& ctx, uint32_t axis, Value has_two_samples) {
  const Value pixel = ToUint(ctx.fragment.fragment_coordinates[axis].Load());
  // With two samples along the axis, pixel 5 begins at sample 10.
  return pixel << Select(has_two_samples, 1u, 0u);
}

}  // namespace

void FSI_LoadSampleMask(Context& ctx, Value msaa_samples) {
  const Value host = AsUint(ctx.fragment.sample_mask_in[0].Load());
  Switch<Value> samples(msaa_samples);
  samples.Case({xenos::MsaaSamples::k2X}, [&] {
    // Two host samples are in the opposite order; of four, 0 and 3 are used.
    if (ctx.config.native_2x_msaa_no_attachments) return ReverseBits(host) >> 30;
    // Moves bit 3 to bit 1 and clears everything above it: 0b1001 becomes 0b11.
    return InsertBits(host, ExtractBits(host, 3, 1), 1, 31);
  });
  samples.Case({xenos::MsaaSamples::k4X}, [&] {
    // The host numbers samples by rows, so 1 and 2 change places.
    return InsertBits(host, ReverseBits(host) >> 29, 1, 2);
  });
  // Without multisampling the host's mask is used as it is.
  ctx.interlock.sample_mask = samples.End(host);
}

void FSI_LoadEdramOffsets(Context& ctx, Value msaa_samples) {
  const Tile tile(ctx.config);
  const Value x = LoadSampleCoordinate(ctx, 0, msaa_samples >= xenos::MsaaSamples::k4X);
  const Value y = LoadSampleCoordinate(ctx, 1, msaa_samples >= xenos::MsaaSamples::k2X);
  // Half a tile's width is the unit of both the depth layout and the 64-bit one.
  const Value column = x / tile.half_width();
  const Value x_in_column = x % tile.half_width();
  const Value is_right_half = HasBits(column, 1);
  const Value pitch = LoadSystemConstant(ctx, SystemConstant::kEdram32bppTilePitchDwordsScaled);
  const Value tile_row = pitch * (y / tile.height);
  const Value row_in_tile = (y % tile.height) * tile.width;
  const Value in_left_half = tile_row + (column >> 1) * tile.size() + row_in_tile + x_in_column;

  // The halves of a depth tile are exchanged.
  const Value depth_offset = in_left_half + Select(is_right_half, 0u, tile.half_width());
  const Value depth_base = LoadSystemConstant(ctx, SystemConstant::kEdramDepthBaseDwordsScaled);
  ctx.interlock.depth_address = WrapEdramAddress(ctx, depth_base + depth_offset);

  // Without colour writes the colour offsets stay unset, so nothing may read them.
  if (ctx.shader.writes_color_targets() == 0) return;
  ctx.interlock.offset_32bpp = in_left_half + Select(is_right_half, tile.half_width(), 0u);
  // In a 64-bit format each column is a tile of its own, so a row of tiles takes twice the words
  // and each step in x takes two. A line within a tile still spans tile.width words, so
  // row_in_tile is not doubled.
  const Value doubled = (tile_row + x_in_column) << 1;
  ctx.interlock.offset_64bpp = doubled + column * tile.size() + row_in_tile;
}

Value WrapEdramAddress(const Context& ctx, Value address) {
  return address % (Tile(ctx.config).size() * xenos::kEdramTileCount);
}

Value FSI_AddSampleOffset(const Context& ctx, Value address, uint32_t sample, Value is_64bpp) {
  if (sample == 0) return address;
  const uint32_t row = (sample & 1) * Tile(ctx.config).width;
  const uint32_t column = sample >> 1;
  // In column 0 the offset is the same for both sizes. A caller that passes no is_64bpp gets the
  // 32-bit layout.
  if (column == 0 || !is_64bpp.exists()) return address + (row + column);
  return address + Select(is_64bpp, row + 2 * column, row + column);
}

}  // namespace qor::graphics::spirv
