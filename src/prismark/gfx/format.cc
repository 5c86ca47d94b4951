/*
 * Describes each format in a constant table and finds its row from the format's number without
 * searching. A second table, worked out from the first at compile time, turns numbers into rows.
 * Both are fixed before the program starts, so lookups need no setup and may come from any thread.
 */
#include "prismark/gfx/format.h"

#include <array>

namespace prismark::gfx {
namespace {

using enum ComponentType;

// Arguments after the Vulkan name are the component type, bytes per block and, for compressed
// formats, block size, which is otherwise 1.
#define FORMAT(name, vulkan, ...) \
  FormatInfo { Format::name, #name, VK_FORMAT_##vulkan, __VA_ARGS__ }

// The order matters at both ends: the first row must stay `kUnknown`, the fallback for lookups,
// and the last must hold the highest number, which sizes `kRowOfNumber`. Vulkan names packed
// formats from the highest bit down, so their components appear reversed here.
constexpr std::array kFormats{
    FormatInfo{Format::kUnknown, "UNKNOWN", VK_FORMAT_UNDEFINED, kUnorm, 0},
    FORMAT(RGBA32_FLOAT, R32G32B32A32_SFLOAT, kFloat, 16),
    FORMAT(RGBA16_FLOAT, R16G16B16A16_SFLOAT, kFloat, 8),
    FORMAT(RGBA16_UNORM, R16G16B16A16_UNORM, kUnorm, 8),
    FORMAT(RGBA16_SNORM, R16G16B16A16_SNORM, kSnorm, 8),
    FORMAT(RG32_FLOAT, R32G32_SFLOAT, kFloat, 8),
    FORMAT(D32_FLOAT_S8X24_UINT, D32_SFLOAT_S8_UINT, kDepthStencil, 8),
    FORMAT(RGB10A2_UNORM, A2B10G10R10_UNORM_PACK32, kUnorm, 4),
    FORMAT(R11G11B10_FLOAT, B10G11R11_UFLOAT_PACK32, kFloat, 4),
    FORMAT(RGBA8_UNORM, R8G8B8A8_UNORM, kUnorm, 4),
    FORMAT(RGBA8_SNORM, R8G8B8A8_SNORM, kSnorm, 4),
    FORMAT(RG16_FLOAT, R16G16_SFLOAT, kFloat, 4),
    FORMAT(RG16_UNORM, R16G16_UNORM, kUnorm, 4),
    FORMAT(RG16_SNORM, R16G16_SNORM, kSnorm, 4),
    FORMAT(R32_FLOAT, R32_SFLOAT, kFloat, 4),
    FORMAT(R32_UINT, R32_UINT, kUint, 4),
    FORMAT(D24_UNORM_S8_UINT, D24_UNORM_S8_UINT, kDepthStencil, 4),
    FORMAT(RG8_UNORM, R8G8_UNORM, kUnorm, 2),
    FORMAT(RG8_SNORM, R8G8_SNORM, kSnorm, 2),
    FORMAT(R16_FLOAT, R16_SFLOAT, kFloat, 2),
    FORMAT(R16_UNORM, R16_UNORM, kUnorm, 2),
    FORMAT(R16_SNORM, R16_SNORM, kSnorm, 2),
    FORMAT(R8_UNORM, R8_UNORM, kUnorm, 1),
    FORMAT(R8_UINT, R8_UINT, kUint, 1),
    FORMAT(R8_SNORM, R8_SNORM, kSnorm, 1),
    FORMAT(BC1_UNORM, BC1_RGBA_UNORM_BLOCK, kUnorm, 8, 4),
    FORMAT(BC2_UNORM, BC2_UNORM_BLOCK, kUnorm, 16, 4),
    FORMAT(BC3_UNORM, BC3_UNORM_BLOCK, kUnorm, 16, 4),
    FORMAT(BC4_UNORM, BC4_UNORM_BLOCK, kUnorm, 8, 4),
    FORMAT(BC5_UNORM, BC5_UNORM_BLOCK, kUnorm, 16, 4),
    FORMAT(B5G6R5_UNORM, R5G6B5_UNORM_PACK16, kUnorm, 2),
    FORMAT(B5G5R5A1_UNORM, A1R5G5B5_UNORM_PACK16, kUnorm, 2),
    FORMAT(BGRA8_UNORM, B8G8R8A8_UNORM, kUnorm, 4),
};

#undef FORMAT

// Has 88 entries, as the last format is number 87. Number 28 leads to row 9, and a number without
// a format, such as 3, keeps the initial 0 and so leads to `kUnknown`.
constexpr auto kRowOfNumber = [] {
  std::array<uint8_t, format_as(kFormats.back().format) + 1> rows{};
  for (uint8_t row = 0; row < kFormats.size(); ++row) rows[format_as(kFormats[row].format)] = row;
  return rows;
}();

}  // namespace

const FormatInfo& GetFormatInfo(Format format) {
  const size_t number = format_as(format);
  return kFormats[number < kRowOfNumber.size() ? kRowOfNumber[number] : 0];
}

// Leaves out row 0, so callers see only real formats.
std::span<const FormatInfo> AllFormats() { return std::span(kFormats).subspan(1); }

}  // namespace prismark::gfx
