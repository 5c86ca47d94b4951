#pragma once

#include <vulkan/vulkan_core.h>

#include <cstdint>
#include <span>
#include <string_view>

namespace prismark::gfx {

// The numbers appear in logs and in stored pipelines, and never change. Packed formats name their
// components from the lowest bit up.
enum class Format : uint16_t {
  kUnknown = 0,
  RGBA32_FLOAT = 2,
  RGBA16_FLOAT = 10,
  RGBA16_UNORM = 11,
  RGBA16_SNORM = 13,
  RG32_FLOAT = 16,
  D32_FLOAT_S8X24_UINT = 20,
  RGB10A2_UNORM = 24,
  R11G11B10_FLOAT = 26,
  RGBA8_UNORM = 28,
  RGBA8_SNORM = 31,
  RG16_FLOAT = 34,
  RG16_UNORM = 35,
  RG16_SNORM = 37,
  R32_FLOAT = 41,
  R32_UINT = 42,
  D24_UNORM_S8_UINT = 45,
  RG8_UNORM = 49,
  RG8_SNORM = 51,
  R16_FLOAT = 54,
  R16_UNORM = 56,
  R16_SNORM = 58,
  R8_UNORM = 61,
  R8_UINT = 62,
  R8_SNORM = 63,
  BC1_UNORM = 71,
  BC2_UNORM = 74,
  BC3_UNORM = 77,
  BC4_UNORM = 80,
  BC5_UNORM = 83,
  B5G6R5_UNORM = 85,
  B5G5R5A1_UNORM = 86,
  BGRA8_UNORM = 87,
};

// A format prints as its number.
constexpr auto format_as(Format format) { return static_cast<uint16_t>(format); }

enum class ComponentType : uint8_t { kUnorm, kSnorm, kFloat, kUint, kDepthStencil };

struct FormatInfo {
  Format format;
  std::string_view name;
  VkFormat vulkan;
  ComponentType type;
  uint8_t block_bytes;
  uint8_t block_size = 1;  // Texels along each side of a block.

  bool compressed() const { return block_size > 1; }
  bool depth_stencil() const { return type == ComponentType::kDepthStencil; }
};

// A number that names no format gives the row of `kUnknown`.
const FormatInfo& GetFormatInfo(Format format);
std::span<const FormatInfo> AllFormats();

}  // namespace prismark::gfx
