/*
 * Works out on the CPU which texel a guest texture holds, as a reference to compare with other
 * decoders. MakeFetch describes a texture and KeyOf turns that into the cache's key. ExpectedTexel
 * then finds the block's address from the key's layout, loads the block with its byte order undone
 * and hands it to a format's decoder. Decoders see a block as one 128-bit number whose bit 0 is
 * the lowest bit of its first word.
 */
#include "tests/support/guest_textures/guest_textures.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "qor/base/bits.h"
#include "qor/graphics/guest/float_formats.h"
#include "qor/graphics/guest/format_info.h"
#include "qor/graphics/texture/texture_cache.h"

namespace test::guest_textures {
namespace {

using namespace qor;
using namespace qor::graphics;
using enum xenos::TextureFormat;

uint32_t Field(Block block, uint32_t first, uint32_t width) {
  return Bits(static_cast<uint32_t>(block >> first), 0, width);
}

// Widths run from the lowest bit up: {5, 6, 5} reads fields at bits 0, 5 and 11.
Decoder Fields(std::vector<uint32_t> widths, bool is_float = false) {
  return [=](Block block, uint32_t, uint32_t, bool is_signed) {
    Texel texel;
    uint32_t first = 0;
    for (size_t i = 0; i < widths.size(); first += widths[i++]) {
      const uint32_t width = widths[i], bits = Field(block, first, width);
      float value = bits / (std::exp2(width) - 1.0f);
      // The most negative value would fall below -1, so it is clamped: with 8 bits, -128 / 127
      // becomes -1, while 127 gives 1.
      if (is_signed) value = std::max(SignExtend(bits, width) / (std::exp2(width - 1) - 1), -1.0);
      if (is_float && width == 32) value = std::bit_cast<float>(bits);
      if (is_float && width == 16) value = std::bit_cast<_Float16>(static_cast<uint16_t>(bits));
      // Fills through to the end, and later fields overwrite their share. Two fields a and b thus
      // give a, b, b, b.
      std::fill(texel.begin() + i, texel.end(), value);
    }
    return texel;
  };
}

Texel Grey(float value) { return {value, value, value, value}; }

// Both texels of a block share their chroma.
Decoder LumaChroma(uint32_t red_byte, uint32_t first_luma_byte, uint32_t blue_byte) {
  return [=](Block block, uint32_t x, uint32_t, bool) {
    const auto byte = [&](uint32_t index) { return Field(block, 8 * index, 8) / 255.0f; };
    // Luma bytes lie two apart: with a first luma byte of 0, texel 0 reads byte 0 and texel 1
    // reads byte 2.
    return Texel{byte(red_byte), byte(first_luma_byte + 2 * x), byte(blue_byte), byte(blue_byte)};
  };
}

// Two 16-bit endpoints come first, then a 2-bit index per texel, one byte to a row. Texel (3, 1)
// has its index at bit 32 + 8 + 6 = 46. Index 2 lies a third of the way from the first endpoint to
// the second, so 0 and 255 blend to 85 / 255.
Texel DecodeCtx1(Block block, uint32_t x, uint32_t y, bool) {
  const float share =
      std::array{0.0f, 1.0f, 1 / 3.0f, 2 / 3.0f}[Field(block, 32 + 8 * y + 2 * x, 2)];
  const auto blend = [&](uint32_t first) -> float {
    return std::lerp(Field(block, first, 8), Field(block, first + 16, 8), share) / 255;
  };
  return {blend(8), blend(0), blend(0), blend(0)};
}

// Four bits to a texel, with red in the highest. Texel (1, 2) starts at bit 36, so its red is bit
// 39.
Texel DecodeOneBitComponents(Block block, uint32_t x, uint32_t y, bool) {
  const auto bit = [&](uint32_t index) -> float { return Field(block, 16 * y + 4 * x + index, 1); };
  return {bit(3), bit(2), bit(1), bit(0)};
}

// Takes x and y in blocks, not texels. `z` is a slice of a 3D texture or a layer of any other.
uint32_t GetBlockAddress(const TextureKey& key, const texture_util::GuestTextureLayout& layout,
                         uint32_t level, uint32_t x, uint32_t y, uint32_t z) {
  const bool is_3d = key.dimension == DataDimension::k3D;
  // Levels from packed_level on share one stored level, so they all use its slot and offset.
  const uint32_t slot = std::min(level, layout.packed_level);
  const auto& stored = level == 0 ? layout.base : layout.mips[slot];
  uint32_t address = level == 0 ? kBase : kMips + layout.mip_offsets[slot];
  // A layer is reached by its stride alone. Setting z to zero here keeps the linear formula below
  // from counting it a second time as a slice.
  if (!is_3d) address += std::exchange(z, 0) * stored.layer_stride_bytes;
  // Inside the shared level each mip has its own place, which is added to the block's coordinates.
  // This holds for level 0 too when packed_level is 0.
  if (level >= layout.packed_level) {
    uint32_t left, top, front;
    texture_util::GetPackedMipOffset(key.width(), key.height(),
                                     is_3d ? key.depth_or_array_size() : 1, key.format, level, left,
                                     top, front);
    x += left;
    y += top;
    if (is_3d) z += front;
  }
  const uint32_t bytes = FormatInfo::Get(key.format)->bytes_per_block();
  if (!key.tiled)
    return address + (z * stored.slice_pitch_rows + y) * stored.row_pitch_bytes + x * bytes;
  // The tiling functions take the pitch in blocks. The logarithm is exact only as long as the
  // bytes per block are a power of two.
  const uint32_t pitch = stored.row_pitch_bytes / bytes, bytes_log2 = std::countr_zero(bytes);
  return address + (is_3d ? texture_util::GetTiledOffset3D(x, y, z, pitch, stored.slice_pitch_rows,
                                                           bytes_log2)
                          : texture_util::GetTiledOffset2D(x, y, pitch, bytes_log2));
}

}  // namespace

// Widths are listed from the lowest bit, which for some formats reverses the order in the name:
// k_6_5_5 has its 6-bit field last, at bit 10.
const std::vector<FormatCase> kFormats{
    {k_8, Fields({8}), true},
    {k_8_A, Fields({8}), true},
    {k_1_5_5_5, Fields({5, 5, 5, 1})},
    {k_5_6_5, Fields({5, 6, 5})},
    {k_6_5_5, Fields({5, 5, 6})},
    {k_8_8_8_8, Fields({8, 8, 8, 8}), true},
    {k_2_10_10_10, Fields({10, 10, 10, 2})},
    {k_8_8, Fields({8, 8}), true},
    {k_Cr_Y1_Cb_Y0_REP, LumaChroma(3, 0, 1)},
    {k_Y1_Cr_Y0_Cb_REP, LumaChroma(2, 1, 0)},
    {k_4_4_4_4, Fields({4, 4, 4, 4})},
    {k_10_11_11, Fields({11, 11, 10}), true},
    {k_11_11_10_AS_16_16_16_16, Fields({10, 11, 11}), true},
    {k_24_8, [](Block b, auto...) { return Grey(Field(b, 8, 24) / 16777215.0f); }, true},
    {k_24_8_FLOAT, [](Block b, auto...) { return Grey(xenos::Float20e4To32(Field(b, 8, 24))); }},
    {k_16, Fields({16}), true},
    {k_16_16, Fields({16, 16}), true},
    {k_16_16_16_16, Fields({16, 16, 16, 16}), true},
    {k_16_EXPAND, Fields({16}, true)},
    {k_16_16_EXPAND, Fields({16, 16}, true)},
    {k_16_16_16_16_EXPAND, Fields({16, 16, 16, 16}, true)},
    {k_16_FLOAT, Fields({16}, true), true},
    {k_16_16_FLOAT, Fields({16, 16}, true)},
    {k_16_16_16_16_FLOAT, Fields({16, 16, 16, 16}, true)},
    {k_32_FLOAT, Fields({32}, true)},
    {k_32_32_FLOAT, Fields({32, 32}, true)},
    {k_32_32_32_32_FLOAT, Fields({32, 32, 32, 32}, true)},
    {k_DXT3A, [](Block b, uint32_t x, uint32_t y,
                 bool) { return Grey(Field(b, 16 * y + 4 * x, 4) / 15.0f); }},
    {k_CTX1, DecodeCtx1},
    {k_DXT3A_AS_1_1_1_1, DecodeOneBitComponents},
};

// The format has to be one that kFormats lists, as the search's result is used as it is.
const FormatCase& CaseOf(TextureFormat format) {
  return *std::ranges::find(kFormats, format, &FormatCase::format);
}

Fetch MakeFetch(TextureFormat format, const Shape& shape, bool is_signed) {
  const auto [width, height, depth] = shape.size;
  const auto sign = is_signed ? xenos::TextureSign::kSigned : xenos::TextureSign::kUnsigned;
  // Sizes are stored less one, so 38 by 21 becomes 37 and 20. The pitch is rounded up to units of
  // 32 texels, which makes it 2 for a width of 38.
  return Fetch{.type = xenos::FetchConstantType::kTexture,
               .sign_x = sign,
               .sign_y = sign,
               .sign_z = sign,
               .sign_w = sign,
               .pitch = DivRoundUp(width, 32),
               .tiled = shape.tiled,
               .format = format,
               .endianness = shape.endian,
               .stacked = shape.dimension == DataDimension::k2DOrStacked && depth > 1,
               .base_address = kBase >> 12,
               .size = shape.dimension == DataDimension::k3D
                           ? ToWord(xenos::TextureSize3D{width - 1, height - 1, depth - 1})
                           : ToWord(xenos::TextureSize2D{width - 1, height - 1, depth - 1}),
               .swizzle = xenos::kTextureSwizzleXYZW,
               .mip_max_level = 15,
               .dimension = shape.dimension,
               .packed_mips = shape.packed_mips,
               .mip_address = kMips >> 12};
}

TextureKey KeyOf(const Fetch& fetch) {
  TextureKey key;
  TextureCache::BindingInfoFromFetchConstant(fetch, key, nullptr);
  return key;
}

bool IsNear(const Texel& a, const Texel& b, float tolerance) {
  return std::ranges::equal(a, b, [&](float x, float y) {
    // Equality is tested first because the difference of two equal infinities is NaN, which no
    // tolerance accepts. Two NaNs count as near.
    return x == y || std::abs(x - y) <= tolerance || (std::isnan(x) && std::isnan(y));
  });
}

Block LoadBlock(const GuestGpu& guest, uint32_t address, uint32_t bytes, xenos::Endian endian) {
  // Starts at zero, so the bits beyond a short block read as zero. `bytes` may be at most 16.
  std::array<uint32_t, 4> words{};
  std::memcpy(words.data(), guest.Guest(address), bytes);
  // Single bytes have nothing to swap. A 2-byte block is swapped only within its 16 bits:
  // reversing all four bytes of 0x00001234 would give 0x34120000 and leave zero in the half that
  // is read.
  if (bytes >= 4 || (bytes == 2 && endian == xenos::Endian::kSwapBytesIn16)) {
    for (uint32_t& word : words) word = xenos::GpuSwap(word, endian);
  }
  return std::bit_cast<Block>(words);
}

Texel ExpectedTexel(const GuestGpu& guest, const Fetch& fetch, const Decoder& decode,
                    uint32_t level, uint32_t x, uint32_t y, uint32_t z) {
  const TextureKey key = KeyOf(fetch);
  const FormatInfo& info = *FormatInfo::Get(key.format);
  // The quotient picks the block and the remainder the texel in it: with blocks 4 wide, x = 38 is
  // texel 2 of block 9.
  const uint32_t address = GetBlockAddress(key, key.GetGuestLayout(), level, x / info.block_width,
                                           y / info.block_height, z);
  return decode(LoadBlock(guest, address, info.bytes_per_block(), key.endianness),
                x % info.block_width, y % info.block_height,
                fetch.sign_x == xenos::TextureSign::kSigned);
}

}  // namespace test::guest_textures
