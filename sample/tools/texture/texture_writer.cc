/*
 * Encodes pictures block by block and puts the blocks where the GPU's tiled layout, or a plain
 * linear one, wants them. WriteBlock encodes a texel or a 4 by 4 block in the byte order that
 * EndianOf reports, so the two have to change together. The smallest mips are first painted into
 * one shared picture, which then goes through the same tiled path as a level of its own.
 */
#include "sample/tools/texture/texture_writer.h"

#include <stb/stb_dxt.h>

#include <algorithm>
#include <bit>

#include "qor/base/bits.h"
#include "qor/base/byte_order.h"

namespace sample {
namespace {

using enum xenos::TextureFormat;

constexpr uint32_t kTile = xenos::kTextureTileWidthHeight;
constexpr uint32_t kLargestPackedSide = 16;
constexpr uint32_t kSmallestMipSide = 4;

struct BlockShape {
  uint32_t side;  // In texels.
  uint32_t bytes;
};

BlockShape ShapeOf(xenos::TextureFormat format) {
  switch (format) {
    case k_8:
      return {1, 1};
    case k_16:
      return {1, 2};
    case k_DXT1:
      return {4, 8};
    case k_DXT2_3:
    case k_DXT4_5:
      return {4, 16};
    default:
      return {1, 4};
  }
}

void CompressBlock(const Image& image, uint32_t x, uint32_t y, xenos::TextureFormat format,
                   uint8_t* out) {
  const bool has_alpha = format != k_DXT1;
  uint32_t texels[16];
  // At repeats the edge texels, so a picture whose sides are no multiple of four still fills its
  // last blocks.
  for (uint32_t i = 0; i < 16; ++i) texels[i] = PackColor(image.At(x + i % 4, y + i / 4));
  stb_compress_dxt_block(out, reinterpret_cast<const uint8_t*>(texels), has_alpha, STB_DXT_NORMAL);
  // The compressor writes interpolated alpha, which this format lacks. Its eight bytes are
  // replaced with the top four bits of each texel's alpha, the first of a pair in the low half:
  // 255 and 128 give 0x8F.
  if (format == k_DXT2_3) {
    for (uint32_t i = 0; i < 8; ++i) out[i] = texels[2 * i] >> 28 | texels[2 * i + 1] >> 28 << 4;
  }
  // Swaps the bytes of each 16-bit word, the replaced alpha included, so this has to come last.
  for (uint32_t i = 0; i < (has_alpha ? 16 : 8); i += 2) std::swap(out[i], out[i + 1]);
}

// The block that begins at texel (x, y).
void WriteBlock(const Image& image, uint32_t x, uint32_t y, xenos::TextureFormat format,
                uint8_t* out) {
  const Vec4 texel = image.At(x, y);
  switch (format) {
    case k_8:
      *out = PackColor(texel);
      return;
    case k_16:
      return qor::StoreBE<uint16_t>(out, 65535 * Saturate(texel.x) + 0.5f);
    case k_DXT1:
    case k_DXT2_3:
    case k_DXT4_5:
      return CompressBlock(image, x, y, format, out);
    default:
      return qor::StoreBE<uint32_t>(out, PackColor(texel));
  }
}

// Within a tile, runs of 16 bytes alternate between a pair of rows. What remains of the block's
// coordinates chooses one of eight memory banks, whose number is spliced into the address.
size_t TiledAddress(uint32_t x, uint32_t y, uint32_t tiles_across, uint32_t block_bytes) {
  // For 4-byte texels in the first tile, (9, 1) has in_bank 4, which becomes 20 in the odd row of
  // its pair. Column bank 1 adds 64, so the address is 84.
  const size_t tile = y / kTile * tiles_across + x / kTile;
  const size_t in_bank = (tile * 64 + y % 16 / 2 * 8 + x % 8) * block_bytes;
  const size_t paired = in_bank / 16 * 32 + y % 2 * 16 + in_bank % 16;
  // Every other group of eight rows has its columns shifted by two banks.
  const size_t column_bank = (x / 8 + y / 8 % 2 * 2) % 4;
  const size_t row_bank = y / 16 % 2;
  // The low six bits of the paired offset stay in place, the column bank takes bits 6 and 7, three
  // more offset bits follow, the row bank takes bit 11, and the rest goes above it.
  return paired / 512 * 4096 + row_bank * 2048 + paired / 64 % 8 * 256 + column_bank * 64 +
         paired % 64;
}

}  // namespace

xenos::Endian EndianOf(xenos::TextureFormat format) {
  if (format == k_8) return xenos::Endian::kNoSwap;
  return format == k_8_8_8_8 ? xenos::Endian::kSwapBytesIn32 : xenos::Endian::kSwapBytesIn16;
}

std::vector<uint8_t> WriteTiledLevel(const Image& image, xenos::TextureFormat format) {
  const BlockShape block = ShapeOf(format);
  const uint32_t columns = qor::DivRoundUp(image.width, block.side);
  const uint32_t rows = qor::DivRoundUp(image.height, block.side);
  const uint32_t tiles_across = qor::DivRoundUp(columns, kTile);
  // Both sides are rounded up to whole tiles, since tiled addresses reach across a full tile even
  // for a small picture. Blocks outside the picture stay zero.
  const uint32_t size = tiles_across * kTile * qor::AlignUp(rows, kTile) * block.bytes;
  std::vector<uint8_t> bytes(qor::AlignUp(size, xenos::kTexturePageSize));
  for (uint32_t y = 0; y < rows; ++y) {
    for (uint32_t x = 0; x < columns; ++x) {
      WriteBlock(image, x * block.side, y * block.side, format,
                 &bytes[TiledAddress(x, y, tiles_across, block.bytes)]);
    }
  }
  return bytes;
}

std::vector<uint8_t> WriteTiledMips(std::span<const Image> mips, xenos::TextureFormat format) {
  std::vector<uint8_t> bytes;
  const auto append = [&](const Image& level) {
    std::ranges::copy(WriteTiledLevel(level, format), std::back_inserter(bytes));
  };
  for (; Min(mips[0].width, mips[0].height) > kLargestPackedSide; mips = mips.subspan(1)) {
    append(mips[0]);
  }
  // Each packed level begins as far along the short axis as it is long there.
  const bool is_wide = mips[0].width > mips[0].height;
  append(Image::Paint(Max(mips[0].width, kTile), Max(mips[0].height, kTile),
                      [&](uint32_t x, uint32_t y) {
                        // The short axis alone tells which level a texel belongs to. With levels
                        // of short side 16, 8 and 4, position 20 is texel 4 of the first and
                        // position 9 is texel 1 of the second. Positions below 4 repeat the
                        // smallest level. The reference changes x or y itself before the lookup.
                        uint32_t& across = is_wide ? y : x;
                        const uint32_t side = Max(std::bit_floor(across), kSmallestMipSide);
                        across %= side;
                        return mips[std::countr_zero(kLargestPackedSide / side)].At(x, y);
                      }));
  return bytes;
}

// The first picture is already level 1. A 64 by 32 image gives 32 by 16, 16 by 8 and 8 by 4.
std::vector<Image> MakeMips(const Image& image) {
  std::vector<Image> mips{image.Halved()};
  while (Min(mips.back().width, mips.back().height) > kSmallestMipSide) {
    mips.push_back(mips.back().Halved());
  }
  return mips;
}

std::vector<uint8_t> WriteLinearLevel(const Image& image, xenos::TextureFormat format) {
  const BlockShape block = ShapeOf(format);
  std::vector<uint8_t> bytes;
  for (uint32_t y = 0; y < image.height; y += block.side) {
    for (uint32_t x = 0; x < image.width; x += block.side) {
      bytes.resize(bytes.size() + block.bytes);
      WriteBlock(image, x, y, format, &bytes[bytes.size() - block.bytes]);
    }
  }
  return bytes;
}

}  // namespace sample
