// How the render backend in fragment shaders is told a colour target's format.
#pragma once

#include <cstdint>

#include "qor/graphics/guest/xenos.h"

namespace qor::graphics::xenos {

// Above the format's four bits. Blending clamps the fixed-point parts.
inline constexpr uint32_t kPSIColorFormatFlag64bpp = 1u << 4;
inline constexpr uint32_t kPSIColorFormatFlagFixedPointColor = 1u << 5;
inline constexpr uint32_t kPSIColorFormatFlagFixedPointAlpha = 1u << 6;

// The value of the system constant `edram_rt_format_flags`.
constexpr uint32_t AddPSIColorFormatFlags(ColorRenderTargetFormat format) {
  const uint32_t value = static_cast<uint32_t>(format) |
                         (IsColorRenderTargetFormat64bpp(format) ? kPSIColorFormatFlag64bpp : 0);
  switch (GetStorageColorFormat(format)) {
    case ColorRenderTargetFormat::k_8_8_8_8:
    case ColorRenderTargetFormat::k_8_8_8_8_GAMMA:
    case ColorRenderTargetFormat::k_2_10_10_10:
    case ColorRenderTargetFormat::k_16_16:
    case ColorRenderTargetFormat::k_16_16_16_16:
      return value | kPSIColorFormatFlagFixedPointColor | kPSIColorFormatFlagFixedPointAlpha;
    case ColorRenderTargetFormat::k_2_10_10_10_FLOAT:
      return value | kPSIColorFormatFlagFixedPointAlpha;
    default:
      return value;
  }
}

}  // namespace qor::graphics::xenos
