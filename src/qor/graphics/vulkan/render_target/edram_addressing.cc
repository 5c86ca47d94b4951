/*
 * Emits the arithmetic that converts between a sample of a host image, a word within a tile, and
 * an offset into the EDRAM buffer. FindWord and FindSample are inverses for a given layout and
 * pitch, up to the two words of a 64-bit sample. Choices that depend on the sample count or format
 * are made while the shader is generated, so only the arithmetic for one case reaches it.
 */
#include "qor/graphics/vulkan/render_target/edram_addressing.h"

#include <vector>

namespace qor::graphics::vulkan {

using spirv::Value;
using xenos::MsaaSamples;

SurfaceLayout::SurfaceLayout(const RenderTargetConfig& config, MsaaSamples samples, bool is_64bpp)
    : samples_(samples),
      is_64bpp_(is_64bpp),
      is_2x_native_(config.msaa_2x_attachments_supported),
      tile_width_words_(xenos::kEdramTileWidthSamples * config.scale_x),
      tile_height_(xenos::kEdramTileHeightSamples * config.scale_y) {}

TileWord SurfaceLayout::FindWord(Value x, Value y, Value pitch_tiles) const {
  // With tiles of 80 by 16 and a pitch of 10, x = 170 and y = 20 give tile 1 * 10 + 2 = 12, column
  // 10, row 4.
  return {.tile = y / tile_height_ * pitch_tiles + x / tile_width_words_,
          .column = x % tile_width_words_,
          .row = y % tile_height_};
}

// Four host samples go row by row. Of two, sample 1 is the upper; where four stand in for two,
// samples 0 and 3 are used.
TileWord SurfaceLayout::FindWord(const HostSample& sample, Value pitch_tiles) const {
  Value x = sample.x;
  Value y = sample.y;
  // Bit 0 of a 4x sample index selects the column and bit 1 the row: sample 2 of pixel (3, 5)
  // lands at (6, 11).
  if (samples_ == MsaaSamples::k4X) x = (x << 1u) | (sample.sample & 1u);
  if (samples_ != MsaaSamples::k1X) {
    const bool has_two = samples_ == MsaaSamples::k2X && is_2x_native_;
    y = (y << 1u) | (has_two ? sample.sample ^ 1u : sample.sample >> 1u);
  }
  return FindWord(is_64bpp_ ? x << 1u : x, y, pitch_tiles);
}

HostSample SurfaceLayout::FindSample(const TileWord& word, Value pitch_tiles) const {
  const Value tile_row = word.tile / pitch_tiles;
  // The subtraction is the remainder of the division by the pitch, giving the tile's place in its
  // row.
  Value x = (word.tile - tile_row * pitch_tiles) * tile_width_words_ + word.column;
  if (is_64bpp_) x = x >> 1u;
  const Value y = tile_row * tile_height_ + word.row;
  if (samples_ == MsaaSamples::k1X) return {x, y};
  const Value row = y & 1u;
  // Row 0 is sample 1 and row 1 is sample 0 with native 2x; with four samples standing in, the
  // rows map to 0 and 3.
  if (samples_ == MsaaSamples::k2X) return {x, y >> 1u, is_2x_native_ ? row ^ 1u : row * 3u};
  return {x >> 1u, y >> 1u, (row << 1u) | (x & 1u)};
}

Value SurfaceLayout::SwapHalves(Value column) const {
  // Applying it twice gives the column back: at a width of 80, 10 becomes 50 and 50 becomes 10.
  const uint32_t half = tile_width_words_ / 2;
  return Select(column < half, column + half, column - half);
}

Value SurfaceLayout::GetOffset(const TileWord& word) const {
  return (word.tile * tile_height_ + word.row) * tile_width_words_ + word.column;
}

Value MoveTile(Value tile, spirv::Term distance) {
  // The mask acts as a modulo only because the tile count is a power of two, and it also wraps
  // negative distances held as unsigned.
  return (tile + distance) & (xenos::kEdramTileCount - 1);
}

Value FetchSample(const spirv::Pointer& image, spirv::Kind kind, const HostSample& sample) {
  const Value loaded = image.Load();
  SpirvBuilder& builder = loaded.builder();
  const bool is_multisampled = sample.sample.exists();
  // The flag tells an id from a literal. SPIR-V wants the Sample operand for a multisampled image;
  // a single-sampled one is read at level 0.
  const std::vector<spv::IdImmediate> operands{
      {true, loaded.id()},
      {true, AsInt(spirv::Vector({sample.x, sample.y})).id()},
      {false, is_multisampled ? spv::ImageOperandsSampleMask : spv::ImageOperandsLodMask},
      {true, (is_multisampled ? AsInt(sample.sample) : spirv::Int(builder, 0)).id()}};
  return {builder, builder.createOp(spv::OpImageFetch, MakeType(builder, kind, 4), operands)};
}

}  // namespace qor::graphics::vulkan
