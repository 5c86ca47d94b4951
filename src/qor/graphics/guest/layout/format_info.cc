/*
 * Holds a constant table of the texture formats' block sizes and bit counts, and the names of the
 * render-target formats. The texture table is indexed directly by the format's number, so the
 * order of its rows is part of the contract. Bit counts are per texel, and
 * FormatInfo::bytes_per_block() multiplies them up to a block. The name lookups accept numbers
 * outside their lists and fall back to one shared text, while the texture lookup leaves the range
 * to its caller. What is returned points to static data, which stays valid for the life of the
 * program and must not be freed.
 */
#include "qor/graphics/guest/format_info.h"

#include <iterator>

namespace qor::graphics {
namespace {

using xenos::TextureFormat;
using enum FormatType;

// Format, name, type, block width and height, bits per texel.
constexpr FormatInfo kFormats[] = {
    {TextureFormat::k_1_REVERSE, "k_1_REVERSE", kUncompressed, 1, 1, 1},
    {TextureFormat::k_1, "k_1", kUncompressed, 1, 1, 1},
    {TextureFormat::k_8, "k_8", kResolvable, 1, 1, 8},
    {TextureFormat::k_1_5_5_5, "k_1_5_5_5", kResolvable, 1, 1, 16},
    {TextureFormat::k_5_6_5, "k_5_6_5", kResolvable, 1, 1, 16},
    {TextureFormat::k_6_5_5, "k_6_5_5", kResolvable, 1, 1, 16},
    {TextureFormat::k_8_8_8_8, "k_8_8_8_8", kResolvable, 1, 1, 32},
    {TextureFormat::k_2_10_10_10, "k_2_10_10_10", kResolvable, 1, 1, 32},
    {TextureFormat::k_8_A, "k_8_A", kResolvable, 1, 1, 8},
    {TextureFormat::k_8_B, "k_8_B", kResolvable, 1, 1, 8},
    {TextureFormat::k_8_8, "k_8_8", kResolvable, 1, 1, 16},
    {TextureFormat::k_Cr_Y1_Cb_Y0_REP, "k_Cr_Y1_Cb_Y0_REP", kCompressed, 2, 1, 16},
    {TextureFormat::k_Y1_Cr_Y0_Cb_REP, "k_Y1_Cr_Y0_Cb_REP", kCompressed, 2, 1, 16},
    {TextureFormat::k_16_16_EDRAM, "k_16_16_EDRAM", kUncompressed, 1, 1, 32},
    {TextureFormat::k_8_8_8_8_A, "k_8_8_8_8_A", kResolvable, 1, 1, 32},
    {TextureFormat::k_4_4_4_4, "k_4_4_4_4", kResolvable, 1, 1, 16},
    {TextureFormat::k_10_11_11, "k_10_11_11", kResolvable, 1, 1, 32},
    {TextureFormat::k_11_11_10, "k_11_11_10", kResolvable, 1, 1, 32},
    {TextureFormat::k_DXT1, "k_DXT1", kCompressed, 4, 4, 4},
    {TextureFormat::k_DXT2_3, "k_DXT2_3", kCompressed, 4, 4, 8},
    {TextureFormat::k_DXT4_5, "k_DXT4_5", kCompressed, 4, 4, 8},
    {TextureFormat::k_16_16_16_16_EDRAM, "k_16_16_16_16_EDRAM", kUncompressed, 1, 1, 64},
    {TextureFormat::k_24_8, "k_24_8", kUncompressed, 1, 1, 32},
    {TextureFormat::k_24_8_FLOAT, "k_24_8_FLOAT", kUncompressed, 1, 1, 32},
    {TextureFormat::k_16, "k_16", kResolvable, 1, 1, 16},
    {TextureFormat::k_16_16, "k_16_16", kResolvable, 1, 1, 32},
    {TextureFormat::k_16_16_16_16, "k_16_16_16_16", kResolvable, 1, 1, 64},
    {TextureFormat::k_16_EXPAND, "k_16_EXPAND", kUncompressed, 1, 1, 16},
    {TextureFormat::k_16_16_EXPAND, "k_16_16_EXPAND", kUncompressed, 1, 1, 32},
    {TextureFormat::k_16_16_16_16_EXPAND, "k_16_16_16_16_EXPAND", kUncompressed, 1, 1, 64},
    {TextureFormat::k_16_FLOAT, "k_16_FLOAT", kResolvable, 1, 1, 16},
    {TextureFormat::k_16_16_FLOAT, "k_16_16_FLOAT", kResolvable, 1, 1, 32},
    {TextureFormat::k_16_16_16_16_FLOAT, "k_16_16_16_16_FLOAT", kResolvable, 1, 1, 64},
    {TextureFormat::k_32, "k_32", kUncompressed, 1, 1, 32},
    {TextureFormat::k_32_32, "k_32_32", kUncompressed, 1, 1, 64},
    {TextureFormat::k_32_32_32_32, "k_32_32_32_32", kUncompressed, 1, 1, 128},
    {TextureFormat::k_32_FLOAT, "k_32_FLOAT", kResolvable, 1, 1, 32},
    {TextureFormat::k_32_32_FLOAT, "k_32_32_FLOAT", kResolvable, 1, 1, 64},
    {TextureFormat::k_32_32_32_32_FLOAT, "k_32_32_32_32_FLOAT", kResolvable, 1, 1, 128},
    {TextureFormat::k_32_AS_8, "k_32_AS_8", kCompressed, 4, 1, 8},
    {TextureFormat::k_32_AS_8_8, "k_32_AS_8_8", kCompressed, 2, 1, 16},
    {TextureFormat::k_16_MPEG, "k_16_MPEG", kUncompressed, 1, 1, 16},
    {TextureFormat::k_16_16_MPEG, "k_16_16_MPEG", kUncompressed, 1, 1, 32},
    {TextureFormat::k_8_INTERLACED, "k_8_INTERLACED", kUncompressed, 1, 1, 8},
    {TextureFormat::k_32_AS_8_INTERLACED, "k_32_AS_8_INTERLACED", kCompressed, 4, 1, 8},
    {TextureFormat::k_32_AS_8_8_INTERLACED, "k_32_AS_8_8_INTERLACED", kCompressed, 1, 1, 16},
    {TextureFormat::k_16_INTERLACED, "k_16_INTERLACED", kUncompressed, 1, 1, 16},
    {TextureFormat::k_16_MPEG_INTERLACED, "k_16_MPEG_INTERLACED", kUncompressed, 1, 1, 16},
    {TextureFormat::k_16_16_MPEG_INTERLACED, "k_16_16_MPEG_INTERLACED", kUncompressed, 1, 1, 32},
    {TextureFormat::k_DXN, "k_DXN", kCompressed, 4, 4, 8},
    {TextureFormat::k_8_8_8_8_AS_16_16_16_16, "k_8_8_8_8_AS_16_16_16_16", kResolvable, 1, 1, 32},
    {TextureFormat::k_DXT1_AS_16_16_16_16, "k_DXT1_AS_16_16_16_16", kCompressed, 4, 4, 4},
    {TextureFormat::k_DXT2_3_AS_16_16_16_16, "k_DXT2_3_AS_16_16_16_16", kCompressed, 4, 4, 8},
    {TextureFormat::k_DXT4_5_AS_16_16_16_16, "k_DXT4_5_AS_16_16_16_16", kCompressed, 4, 4, 8},
    {TextureFormat::k_2_10_10_10_AS_16_16_16_16, "k_2_10_10_10_AS_16_16_16_16", kResolvable, 1, 1,
     32},
    {TextureFormat::k_10_11_11_AS_16_16_16_16, "k_10_11_11_AS_16_16_16_16", kResolvable, 1, 1, 32},
    {TextureFormat::k_11_11_10_AS_16_16_16_16, "k_11_11_10_AS_16_16_16_16", kResolvable, 1, 1, 32},
    {TextureFormat::k_32_32_32_FLOAT, "k_32_32_32_FLOAT", kUncompressed, 1, 1, 96},
    {TextureFormat::k_DXT3A, "k_DXT3A", kCompressed, 4, 4, 4},
    {TextureFormat::k_DXT5A, "k_DXT5A", kCompressed, 4, 4, 4},
    {TextureFormat::k_CTX1, "k_CTX1", kCompressed, 4, 4, 4},
    {TextureFormat::k_DXT3A_AS_1_1_1_1, "k_DXT3A_AS_1_1_1_1", kCompressed, 4, 4, 4},
    {TextureFormat::k_8_8_8_8_GAMMA_EDRAM, "k_8_8_8_8_GAMMA_EDRAM", kUncompressed, 1, 1, 32},
    {TextureFormat::k_2_10_10_10_FLOAT_EDRAM, "k_2_10_10_10_FLOAT_EDRAM", kUncompressed, 1, 1, 32},
};
// This catches a missing or surplus row but not two rows that changed places, which would silently
// give callers the wrong format. A new row has to stand at the index equal to its format's number.
// The sizes follow from the rows: k_DXT1 has 4 * 4 texels of 4 bits, so 8 bytes per block, while
// k_1 comes to 1 / 8, which integer division turns into 0. Code that divides by the block size or
// takes its logarithm must allow for that.
static_assert(std::size(kFormats) == xenos::kTextureFormatCount);

constexpr const char* kUnknownName = "kUnknown";

}  // namespace

// The number is not checked, so one at or above the count would read past the table. For a valid
// number the result is never null, and the layout code dereferences it without a test.
const FormatInfo* FormatInfo::Get(uint32_t format) { return &kFormats[format]; }

namespace xenos {

const char* GetColorRenderTargetFormatName(ColorRenderTargetFormat format) {
  // The position is the format's number. The unknown entries at 8, 9, 11 and 13 hold the places of
  // numbers without a format; removing one would shift the names after it, such as k_32_FLOAT at
  // 14.
  static constexpr const char* kNames[] = {
      "k_8_8_8_8",
      "k_8_8_8_8_GAMMA",
      "k_2_10_10_10",
      "k_2_10_10_10_FLOAT",
      "k_16_16",
      "k_16_16_16_16",
      "k_16_16_FLOAT",
      "k_16_16_16_16_FLOAT",
      kUnknownName,
      kUnknownName,
      "k_2_10_10_10_AS_10_10_10_10",
      kUnknownName,
      "k_2_10_10_10_FLOAT_AS_16_16_16_16",
      kUnknownName,
      "k_32_FLOAT",
      "k_32_32_FLOAT",
  };
  // As an unsigned number, a value outside the table on either side fails the single comparison
  // below.
  const auto index = static_cast<uint32_t>(format);
  return index < std::size(kNames) ? kNames[index] : kUnknownName;
}

const char* GetDepthRenderTargetFormatName(DepthRenderTargetFormat format) {
  // There is no default case, so that compilers can warn when an enumerator has no name here. A
  // number that matches neither case leaves the switch and gets the fallback name.
  switch (format) {
    case DepthRenderTargetFormat::kD24S8:
      return "kD24S8";
    case DepthRenderTargetFormat::kD24FS8:
      return "kD24FS8";
  }
  return kUnknownName;
}

}  // namespace xenos
}  // namespace qor::graphics
