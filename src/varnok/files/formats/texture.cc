#include "varnok/files/formats/texture.h"

#include <simde/x86/sse4.1.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "qor/base/binary_reader.h"
#include "qor/graphics/guest/texture_util.h"
#include "varnok/files/formats/resource.h"

namespace varnok {
namespace {

using Format = TextureResource::Format;

constexpr uint64_t kFormatAt = 8;
constexpr uint64_t kWidthAt = 16;
constexpr uint64_t kHeightAt = 20;
constexpr uint64_t kHeaderSize = 92;
constexpr uint32_t kLargestSide = 4096;

// Red in the lowest byte, as a picture's bytes lie in memory.
using Pixel = uint32_t;
// The four rows of four pixels of a block, top row first.
struct Block {
  simde__m128i rows[4];
};

constexpr Pixel Pack(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha) {
  return red | green << 8 | blue << 16 | alpha << 24;
}

// A block is stored as big-endian 16-bit words; within a longer number the lowest comes first.
uint64_t LoadWords(const uint8_t* bytes) {
  constexpr uint64_t kLowBytes = 0x00FF00FF00FF00FF;
  const uint64_t stored = qor::LoadLE<uint64_t>(bytes);
  return (stored & kLowBytes) << 8 | (stored >> 8 & kLowBytes);
}

// The `kBits`-wide fields of a row's four pixels, the first in the lowest bits of `row_bits`, one
// to a lane. Multiplying by a power of two moves each field to the top of its lane, dropping the
// fields above it, and the shift drops those below.
template <int kBits>
simde__m128i RowFields(uint32_t row_bits) {
  const auto top = [](int field) {
    return static_cast<int32_t>(uint32_t{1} << (32 - kBits * (field + 1)));
  };
  const simde__m128i moved = simde_mm_mullo_epi32(
      simde_mm_set1_epi32(row_bits), simde_mm_setr_epi32(top(0), top(1), top(2), top(3)));
  return simde_mm_srli_epi32(moved, 32 - kBits);
}

// A channel of `kBits` bits widened to 8, truncating: 16 of 31 gives 131.
template <int kBits>
constexpr std::array<uint16_t, 1 << kBits> kWidened = [] {
  constexpr uint32_t kLargest = (1 << kBits) - 1;
  std::array<uint16_t, 1 << kBits> widened{};
  for (uint32_t value = 0; value <= kLargest; ++value) widened[value] = value * 255 / kLargest;
  return widened;
}();

// Red, green, blue and a zero alpha, as 16-bit lanes.
uint64_t Widen(uint16_t rgb565) {
  return kWidened<5>[rgb565 >> 11] | uint64_t{kWidened<6>[rgb565 >> 5 & 63]} << 16 |
         uint64_t{kWidened<5>[rgb565 & 31]} << 32;
}

// 2^16 / 3, rounded up: exact for every sum of three channels.
constexpr int16_t kThird = 21846;

// In the formats with an alpha part, the alpha is left at 0.
template <Format kFormat>
simde__m128i ColorPalette(uint32_t bits) {
  const uint16_t first = bits, second = bits >> 16;
  // The two colours as 16-bit lanes, and the same swapped.
  const simde__m128i ab = simde_mm_set_epi64x(Widen(second), Widen(first));
  const simde__m128i ba = simde_mm_shuffle_epi32(ab, SIMDE_MM_SHUFFLE(1, 0, 3, 2));
  // (2a + b) / 3 and (a + 2b) / 3.
  simde__m128i mixed = simde_mm_mulhi_epu16(simde_mm_add_epi16(simde_mm_add_epi16(ab, ab), ba),
                                            simde_mm_set1_epi16(kThird));
  if constexpr (kFormat == Format::kDxt1) {
    // With the first not above the second: (a + b) / 2 and a transparent black.
    const simde__m128i halves =
        simde_mm_move_epi64(simde_mm_srli_epi16(simde_mm_add_epi16(ab, ba), 1));
    mixed = simde_mm_blendv_epi8(halves, mixed, simde_mm_set1_epi16(first > second ? -1 : 0));
  }
  simde__m128i palette = simde_mm_packus_epi16(ab, mixed);
  if constexpr (kFormat == Format::kDxt1) {
    const simde__m128i opaque =
        simde_mm_setr_epi32(0xFF000000, 0xFF000000, 0xFF000000, first > second ? 0xFF000000 : 0);
    palette = simde_mm_or_si128(palette, opaque);
  }
  return palette;
}

// Each pixel's 2-bit index picks one of the palette's four pixels, whose bytes the shuffle takes.
template <Format kFormat>
Block DecodeColors(uint64_t bits) {
  const simde__m128i palette = ColorPalette<kFormat>(bits);
  const simde__m128i byte_in_pixel = simde_mm_set1_epi32(0x03020100);
  const uint32_t indices = bits >> 32;
  Block block;
  for (int row = 0; row < 4; ++row) {
    const simde__m128i first_bytes = simde_mm_slli_epi32(RowFields<2>(indices >> 8 * row), 2);
    const simde__m128i picks = simde_mm_or_si128(
        simde_mm_mullo_epi32(first_bytes, simde_mm_set1_epi32(0x01010101)), byte_in_pixel);
    block.rows[row] = simde_mm_shuffle_epi8(palette, picks);
  }
  return block;
}

void AddExplicitAlpha(uint64_t bits, Block& block) {
  for (int row = 0; row < 4; ++row) {
    const simde__m128i alphas =
        simde_mm_mullo_epi32(RowFields<4>(bits >> 16 * row), simde_mm_set1_epi32(17));
    block.rows[row] = simde_mm_or_si128(block.rows[row], simde_mm_slli_epi32(alphas, 24));
  }
}

// One share of the first alpha and the second for each of the eight alphas, over a divisor.
struct AlphaShares {
  simde__m128i of_first, of_second;
  // 2^16 / divisor, rounded up: exact for every sum of shares of alphas up to 255.
  int16_t reciprocal;
};

simde__m128i Interpolate(const AlphaShares& shares, simde__m128i first, simde__m128i second) {
  const simde__m128i sums = simde_mm_add_epi16(simde_mm_mullo_epi16(first, shares.of_first),
                                               simde_mm_mullo_epi16(second, shares.of_second));
  return simde_mm_mulhi_epu16(sums, simde_mm_set1_epi16(shares.reciprocal));
}

// The eight alphas that the 3-bit indices pick, in the low bytes. Both palettes are made, so that
// no branch depends on the data.
simde__m128i AlphaPalette(uint32_t first, uint32_t second) {
  const AlphaShares kEighths{simde_mm_setr_epi16(7, 0, 6, 5, 4, 3, 2, 1),
                             simde_mm_setr_epi16(0, 7, 1, 2, 3, 4, 5, 6), 9363};
  const AlphaShares kSixths{simde_mm_setr_epi16(5, 0, 4, 3, 2, 1, 0, 0),
                            simde_mm_setr_epi16(0, 5, 1, 2, 3, 4, 0, 0), 13108};
  const simde__m128i firsts = simde_mm_set1_epi16(first), seconds = simde_mm_set1_epi16(second);
  const simde__m128i eighths = Interpolate(kEighths, firsts, seconds);
  const simde__m128i sixths = simde_mm_or_si128(Interpolate(kSixths, firsts, seconds),
                                                simde_mm_setr_epi16(0, 0, 0, 0, 0, 0, 0, 255));
  const simde__m128i palette =
      simde_mm_blendv_epi8(sixths, eighths, simde_mm_set1_epi16(first > second ? -1 : 0));
  return simde_mm_packus_epi16(palette, simde_mm_setzero_si128());
}

// Each pixel's 3-bit index picks a byte of the palette for the pixel's top byte; the shuffle
// clears the bytes whose pick has its top bit set.
void AddInterpolatedAlpha(uint64_t bits, Block& block) {
  const simde__m128i palette = AlphaPalette(bits & 255, bits >> 8 & 255);
  const simde__m128i only_top_byte = simde_mm_set1_epi32(0x00808080);
  const uint64_t indices = bits >> 16;
  for (int row = 0; row < 4; ++row) {
    const simde__m128i picks = simde_mm_or_si128(
        simde_mm_slli_epi32(RowFields<3>(indices >> 12 * row), 24), only_top_byte);
    block.rows[row] = simde_mm_or_si128(block.rows[row], simde_mm_shuffle_epi8(palette, picks));
  }
}

// How many elements ahead of the one visited its row's data is fetched. Within a row the data
// jumps between banks and tiles, which no hardware prefetcher follows.
constexpr int kFetchAhead = 16;

// Visits each element that the data holds, with its column, its row and its bytes.
template <typename Visit>
void ForEachElement(std::span<const uint8_t> tiled, int columns, int rows, size_t element_size,
                    Visit visit) {
  const uint32_t size_log2 = std::countr_zero(element_size);
  const auto offset_of = [&](int x, int y) -> size_t {
    return qor::graphics::texture_util::GetTiledOffset2D(x, y, columns, size_log2);
  };
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < columns; ++x) {
      if (x + kFetchAhead < columns) {
        const size_t ahead = offset_of(x + kFetchAhead, y);
        if (ahead < tiled.size()) __builtin_prefetch(&tiled[ahead]);
      }
      const size_t offset = offset_of(x, y);
      if (offset + element_size <= tiled.size()) visit(x, y, &tiled[offset]);
    }
  }
}

void StoreBlock(const Block& block, int x, int y, Picture& picture) {
  if (picture.width >= 4 && picture.height >= 4) [[likely]] {
    for (int row = 0; row < 4; ++row)
      simde_mm_storeu_si128(picture.At(x, y + row), block.rows[row]);
    return;
  }
  for (int row = 0; row < std::min(picture.height, 4); ++row) {
    uint8_t pixels[16];
    simde_mm_storeu_si128(pixels, block.rows[row]);
    std::memcpy(picture.At(x, y + row), pixels, 4 * std::min(picture.width, 4));
  }
}

template <Format kFormat>
Picture DecodeBlocks(const TextureResource& texture) {
  constexpr size_t kSize = kFormat == Format::kDxt1 ? 8 : 16;
  Picture picture = Picture::Blank(texture.width, texture.height);
  ForEachElement(texture.texels, std::max(picture.width / 4, 1), std::max(picture.height / 4, 1),
                 kSize, [&](int x, int y, const uint8_t* bytes) {
                   Block block = DecodeColors<kFormat>(LoadWords(bytes + kSize - 8));
                   if (kFormat == Format::kDxt3) AddExplicitAlpha(LoadWords(bytes), block);
                   if (kFormat == Format::kDxt5) AddInterpolatedAlpha(LoadWords(bytes), block);
                   StoreBlock(block, 4 * x, 4 * y, picture);
                 });
  return picture;
}

Picture DecodeArgb(const TextureResource& texture) {
  Picture picture = Picture::Blank(texture.width, texture.height);
  ForEachElement(texture.texels, picture.width, picture.height, 4,
                 [&](int x, int y, const uint8_t* argb) {
                   qor::StoreLE(picture.At(x, y), Pack(argb[1], argb[2], argb[3], argb[0]));
                 });
  return picture;
}

Picture DecodeAlpha(const TextureResource& texture) {
  Picture picture = Picture::Blank(texture.width, texture.height);
  ForEachElement(
      texture.texels, picture.width, picture.height, 1,
      [&](int x, int y, const uint8_t* alpha) { picture.At(x, y)[Picture::kAlpha] = *alpha; });
  return picture;
}

}  // namespace

std::optional<TextureResource> TextureResource::Parse(std::span<const uint8_t> resource) {
  qor::BinaryReader reader(SkipResourcePrefix(resource), std::endian::big);
  reader.Seek(kHeaderSize);
  const TextureResource texture{.format = static_cast<Format>(reader.At<uint32_t>(kFormatAt)),
                                .width = reader.At<uint32_t>(kWidthAt),
                                .height = reader.At<uint32_t>(kHeightAt),
                                .texels = reader.Bytes(reader.remaining())};
  const auto [shorter, longer] = std::minmax(texture.width, texture.height);
  if (!reader.ok() || shorter == 0 || longer > kLargestSide) return std::nullopt;
  return texture;
}

std::optional<Picture> DecodeXenonTexture(std::span<const uint8_t> resource) {
  const std::optional<TextureResource> texture = TextureResource::Parse(resource);
  if (!texture) return std::nullopt;
  switch (texture->format) {
    case Format::kDxt1:
      return DecodeBlocks<Format::kDxt1>(*texture);
    case Format::kDxt3:
      return DecodeBlocks<Format::kDxt3>(*texture);
    case Format::kDxt5:
      return DecodeBlocks<Format::kDxt5>(*texture);
    case Format::kArgb:
      return DecodeArgb(*texture);
    case Format::kAlpha:
      return DecodeAlpha(*texture);
  }
  return std::nullopt;
}

std::optional<Picture> DecodeEntry(const Archive& archive, std::string_view name) {
  const auto bytes = archive.FindIgnoringCase(name);
  return bytes ? DecodeXenonTexture(*bytes) : std::nullopt;
}

std::optional<Picture> DecodeEntry(const Archive& archive, const Archive::Entry& entry) {
  const auto bytes = archive.BytesOf(entry);
  return bytes ? DecodeXenonTexture(*bytes) : std::nullopt;
}

}  // namespace varnok
