/*
 * Maps each guest texture format to a host format, the shader that converts its data and a
 * swizzle, in tables built at compile time. One table keeps compressed blocks where the host has a
 * matching format; the other is a copy of it in which the rows of those formats unpack them
 * instead. GetHostFormat picks a table for each texture by the host's features and the texture's
 * size. IsLoadShaderUsed searches the same rows, so a shader named by a new row is picked up
 * without further changes.
 */
#include "prismark/draw/textures/texture_formats.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "qor/graphics/guest/format_info.h"

namespace prismark {
namespace {

namespace xenos = qor::graphics::xenos;
using enum gfx::Format;
using enum qor::graphics::LoadShaderIndex;
using enum xenos::TextureFormat;

// Packs three bits for each component, the first one lowest: "XYZZ" gives 0 + (1 << 3) + (2 << 6)
// + (2 << 9), which is 1160. The argument must be four letters out of XYZW, since find returns
// npos for anything else.
consteval uint32_t Swizzle(std::string_view channels) {
  uint32_t swizzle = 0;
  for (size_t i = 0; i < 4; ++i) swizzle |= std::string_view("XYZW").find(channels[i]) << (3 * i);
  return swizzle;
}

// A component that the guest format lacks repeats the last one it has, so a one-channel texture
// reads the same in all four.
constexpr uint32_t kXXXX = Swizzle("XXXX");
constexpr uint32_t kXYYY = Swizzle("XYYY");
constexpr uint32_t kXYZZ = Swizzle("XYZZ");
constexpr uint32_t kXYZW = Swizzle("XYZW");

struct Entry {
  xenos::TextureFormat guest;
  TextureFormatRow row;
};

// Keys hold the plain form of each "AS_16_16_16_16" format, so those need no rows.
constexpr Entry kHostFormats[] = {
    {k_8, {R8_UNORM, k8bpb, kXXXX, R8_SNORM}},
    {k_1_5_5_5, {B5G5R5A1_UNORM, kR5G5B5A1ToB5G5R5A1, kXYZW}},
    {k_5_6_5, {RGBA8_UNORM, kR5G6B5ToRGBA8, kXYZZ}},
    {k_6_5_5, {B5G6R5_UNORM, kR5G5B6ToB5G6R5WithRBGASwizzle, Swizzle("XZYY")}},
    {k_8_8_8_8, {RGBA8_UNORM, k32bpb, kXYZW, RGBA8_SNORM}},
    {k_2_10_10_10, {RGB10A2_UNORM, k32bpb, kXYZW}},
    {k_8_A, {R8_UNORM, k8bpb, kXXXX, R8_SNORM}},
    {k_8_8, {RG8_UNORM, k16bpb, kXYYY, RG8_SNORM}},
    {k_Cr_Y1_Cb_Y0_REP, {RGBA8_UNORM, kGBGR8ToRGB8, kXYZZ}},
    {k_Y1_Cr_Y0_Cb_REP, {RGBA8_UNORM, kBGRG8ToRGB8, kXYZZ}},
    {k_4_4_4_4, {RGBA8_UNORM, kRGBA4ToRGBA8, kXYZW}},
    {k_10_11_11, {RGBA16_UNORM, kR11G11B10ToRGBA16, kXYZZ}},
    {k_11_11_10, {RGBA16_UNORM, kR10G11B11ToRGBA16, kXYZZ}},
    {k_DXT1, {BC1_UNORM, k64bpb, kXYZW}},
    {k_DXT2_3, {BC2_UNORM, k128bpb, kXYZW}},
    {k_DXT4_5, {BC3_UNORM, k128bpb, kXYZW}},
    {k_24_8, {R32_FLOAT, kDepthUnorm, kXXXX}},
    {k_24_8_FLOAT, {R32_FLOAT, kDepthFloat, kXXXX}},
    {k_16, {R16_UNORM, k16bpb, kXXXX, R16_SNORM}},
    {k_16_16, {RG16_UNORM, k32bpb, kXYYY, RG16_SNORM}},
    {k_16_16_16_16, {RGBA16_UNORM, k64bpb, kXYZW, RGBA16_SNORM}},
    {k_16_EXPAND, {R16_FLOAT, k16bpb, kXXXX}},
    {k_16_16_EXPAND, {RG16_FLOAT, k32bpb, kXYYY}},
    {k_16_16_16_16_EXPAND, {RGBA16_FLOAT, k64bpb, kXYZW}},
    {k_16_FLOAT, {R16_FLOAT, k16bpb, kXXXX}},
    {k_16_16_FLOAT, {RG16_FLOAT, k32bpb, kXYYY}},
    {k_16_16_16_16_FLOAT, {RGBA16_FLOAT, k64bpb, kXYZW}},
    {k_32_FLOAT, {R32_FLOAT, k32bpb, kXXXX}},
    {k_32_32_FLOAT, {RG32_FLOAT, k64bpb, kXYYY}},
    {k_32_32_32_32_FLOAT, {RGBA32_FLOAT, k128bpb, kXYZW}},
    {k_DXN, {BC5_UNORM, k128bpb, kXYYY}},
    {k_DXT3A, {R8_UNORM, kDXT3A, kXXXX}},
    {k_DXT5A, {BC4_UNORM, k64bpb, kXXXX}},
    {k_CTX1, {RG8_UNORM, kCTX1, kXYYY}},
};

// Only formats whose rows above keep their blocks need one here; k_DXT3A and k_CTX1 are already
// unpacked there, to R8 and RG8.
constexpr Entry kDecompressedFormats[] = {
    {k_DXT1, {RGBA8_UNORM, kDXT1ToRGBA8, kXYZW}},   {k_DXT2_3, {RGBA8_UNORM, kDXT3ToRGBA8, kXYZW}},
    {k_DXT4_5, {RGBA8_UNORM, kDXT5ToRGBA8, kXYZW}}, {k_DXN, {RG8_UNORM, kDXNToRG8, kXYYY}},
    {k_DXT5A, {R8_UNORM, kDXT5AToR8, kXXXX}},
};

using Table = std::array<TextureFormatRow, xenos::kTextureFormatCount>;

// Later entries win over earlier ones and over the table passed in. A format without an entry
// keeps what the table had, which for an empty table is the unsupported row.
constexpr Table Overlaid(Table table, std::span<const Entry> entries) {
  for (const Entry& entry : entries) table[static_cast<size_t>(entry.guest)] = entry.row;
  return table;
}

constexpr Table kWithBlocks = Overlaid({}, kHostFormats);
// Built on the first table, so the uncompressed formats are the same in both.
constexpr Table kWithoutBlocks = Overlaid(kWithBlocks, kDecompressedFormats);

}  // namespace

const TextureFormatRow& GetHostFormat(const qor::graphics::TextureKey& key, bool bc_supported) {
  const auto& guest = *qor::graphics::FormatInfo::Get(key.format);
  // With 4x4 blocks, a DXT1 texture 130 texels wide leaves a remainder of 2 and is decompressed
  // even on a host with BC support. For formats without blocks the outcome does not matter, as
  // both tables agree.
  const bool keeps_blocks = bc_supported && key.width() % guest.block_width == 0 &&
                            key.height() % guest.block_height == 0;
  return (keeps_blocks ? kWithBlocks : kWithoutBlocks)[static_cast<size_t>(key.format)];
}

bool IsLoadShaderUsed(qor::graphics::LoadShaderIndex shader) {
  const auto uses = [shader](const Entry& entry) { return entry.row.load_shader == shader; };
  // Both lists count, since which one applies is not known until a texture turns up.
  return std::ranges::any_of(kHostFormats, uses) || std::ranges::any_of(kDecompressedFormats, uses);
}

// Goes by the channels of the host format alone, as no guest format is given. A format not listed
// is taken to have all four, so a new one- or two-channel format needs a case here.
uint32_t GetResolvedSwizzle(gfx::Format format) {
  switch (format) {
    case R32_FLOAT:
    case R16_FLOAT:
    case R16_UNORM:
    case R8_UNORM:
      return kXXXX;
    case RG32_FLOAT:
    case RG16_FLOAT:
    case RG16_UNORM:
    case RG8_UNORM:
      return kXYYY;
    default:
      return kXYZW;
  }
}

}  // namespace prismark
