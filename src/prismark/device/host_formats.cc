/*
 * Maps guest render target, depth and texture formats to the host formats that stand in for them,
 * and gives the value range of guest colour formats whose host format can hold more. The mappings
 * are plain switches without state; the one thing remembered is the environment switch for the
 * clamping.
 */
#include "prismark/device/host_formats.h"

#include <array>

#include "qor/base/environment.h"
#include "qor/graphics/guest/format_info.h"

namespace prismark {

namespace xenos = qor::graphics::xenos;
using gfx::Format;

// Fixed-point 16-bit formats get half floats because their values run from -32 to 32, as
// GuestColorRange has it, and a UNORM target would cut them off at 0 and 1. A value outside the
// enum drops out of the switch to kUnknown.
Format HostColorFormat(uint32_t guest_format) {
  using enum xenos::ColorRenderTargetFormat;
  switch (static_cast<xenos::ColorRenderTargetFormat>(guest_format)) {
    case k_8_8_8_8:
    case k_8_8_8_8_GAMMA:
    case k_2_10_10_10:
    case k_2_10_10_10_AS_10_10_10_10:
      return Format::RGBA8_UNORM;
    case k_2_10_10_10_FLOAT:
    case k_2_10_10_10_FLOAT_AS_16_16_16_16:
    case k_16_16_16_16:
    case k_16_16_16_16_FLOAT:
      return Format::RGBA16_FLOAT;
    case k_16_16:
    case k_16_16_FLOAT:
      return Format::RG16_FLOAT;
    case k_32_FLOAT:
      return Format::R32_FLOAT;
    case k_32_32_FLOAT:
      return Format::RG32_FLOAT;
  }
  return Format::kUnknown;
}

Format HostDepthFormat(uint32_t guest_format, bool unorm24_supported) {
  // The float depth format gets 32-bit float depth, and so does D24S8 when the device lacks the
  // 24-bit format.
  const bool unorm = guest_format == static_cast<uint32_t>(xenos::DepthRenderTargetFormat::kD24S8);
  return unorm && unorm24_supported ? Format::D24_UNORM_S8_UINT : Format::D32_FLOAT_S8X24_UINT;
}

Format HostTextureFormat(uint32_t guest_format) {
  using enum xenos::TextureFormat;
  switch (static_cast<xenos::TextureFormat>(guest_format)) {
    case k_8:
      return Format::R8_UNORM;
    // The packed 16-bit formats are widened: no channel has more than six bits, so eight hold it.
    case k_1_5_5_5:
    case k_5_6_5:
    case k_8_8_8_8:
    case k_4_4_4_4:
    case k_8_8_8_8_AS_16_16_16_16:
      return Format::RGBA8_UNORM;
    case k_2_10_10_10:
    case k_2_10_10_10_AS_16_16_16_16:
      return Format::RGB10A2_UNORM;
    case k_8_8:
      return Format::RG8_UNORM;
    case k_10_11_11:
    case k_11_11_10:
      return Format::R11G11B10_FLOAT;
    case k_24_8:
    case k_24_8_FLOAT:
    case k_32_FLOAT:
      return Format::R32_FLOAT;
    case k_16:
      return Format::R16_UNORM;
    case k_16_16:
      return Format::RG16_UNORM;
    case k_16_16_16_16:
      return Format::RGBA16_UNORM;
    case k_16_EXPAND:
    case k_16_FLOAT:
      return Format::R16_FLOAT;
    case k_16_16_EXPAND:
    case k_16_16_FLOAT:
      return Format::RG16_FLOAT;
    case k_16_16_16_16_EXPAND:
    case k_16_16_16_16_FLOAT:
      return Format::RGBA16_FLOAT;
    case k_32_32_FLOAT:
      return Format::RG32_FLOAT;
    case k_32_32_32_32_FLOAT:
      return Format::RGBA32_FLOAT;
    default:
      return Format::kUnknown;
  }
}

bool DepthUnorm24Supported(gfx::RenderDevice* device) {
  // Both uses are asked for together, since a depth buffer may later be read by a shader.
  return device->SupportsFormat(Format::D24_UNORM_S8_UINT,
                                gfx::Bind::kDepthStencil | gfx::Bind::kShaderResource);
}

bool ResolvableFormat(uint32_t guest_format) {
  // The bound is tested first because it guards the table lookup. A block height above 1 marks the
  // block-compressed formats, which cannot be render targets.
  return guest_format < xenos::kTextureFormatCount &&
         qor::graphics::FormatInfo::Get(guest_format)->block_height == 1;
}

bool Fixed16Range() {
  // Read once and kept for the life of the process. An unset variable counts as on.
  static const bool on = !qor::GetEnv("PMX_D139").value_or("").starts_with('0');
  return on;
}

bool GuestColorRange(uint32_t guest_format, float* range) {
  if (!Fixed16Range()) return false;
  const auto give = [range](const std::array<float, 4>& values) {
    std::ranges::copy(values, range);
    return true;
  };
  using enum xenos::ColorRenderTargetFormat;
  switch (static_cast<xenos::ColorRenderTargetFormat>(guest_format)) {
    case k_2_10_10_10_FLOAT:
    case k_2_10_10_10_FLOAT_AS_16_16_16_16:
      // The 7-bit mantissa and 3-bit exponent reach (1 + 127/128) * 16 = 31.875 and have no sign;
      // the two alpha bits stay within 0 to 1.
      return give({0, 0, 31.875f, 1});
    case k_16_16:
    case k_16_16_16_16:
      return give({-32, -32, 32, 32});
    case k_16_16_FLOAT:
    case k_16_16_16_16_FLOAT:
      // The largest finite half float, so infinities are what this removes.
      return give({-65504, -65504, 65504, 65504});
    default:
      return false;
  }
}

}  // namespace prismark
