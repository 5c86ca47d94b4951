// What interlocked pixel shaders need to know of each colour format.
#include <limits>

#include "qor/graphics/target/render_target_cache.h"

namespace qor::graphics {
namespace {

struct ColorLayout {
  // From the lowest bit; 0 for a component that the format lacks.
  std::array<uint32_t, 4> component_bits;
  // Lower bounds for RGB and alpha, then upper bounds for RGB and alpha. They are apart because
  // formats such as 7e3 differ between the two, with 31.875 for RGB but 1 for alpha.
  std::array<float, 4> clamp;
};

ColorLayout GetColorLayout(xenos::ColorRenderTargetFormat format) {
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  constexpr std::array kUnorm{0.0f, 0.0f, 1.0f, 1.0f};
  constexpr std::array kFloat7e3{0.0f, 0.0f, 31.875f, 1.0f};
  constexpr std::array kFixed16{-32.0f, -32.0f, 32.0f, 32.0f};
  constexpr std::array kFloat16{-65504.0f, -65504.0f, 65504.0f, 65504.0f};
  constexpr std::array kFloat32{-kInfinity, -kInfinity, kInfinity, kInfinity};

  using enum xenos::ColorRenderTargetFormat;
  switch (xenos::GetStorageColorFormat(format)) {
    case k_8_8_8_8:
    case k_8_8_8_8_GAMMA:
      return {{8, 8, 8, 8}, kUnorm};
    case k_2_10_10_10:
      return {{10, 10, 10, 2}, kUnorm};
    case k_2_10_10_10_FLOAT:
      return {{10, 10, 10, 2}, kFloat7e3};
    case k_16_16:
      return {{16, 16}, kFixed16};
    case k_16_16_16_16:
      return {{16, 16, 16, 16}, kFixed16};
    case k_16_16_FLOAT:
      return {{16, 16}, kFloat16};
    case k_16_16_16_16_FLOAT:
      return {{16, 16, 16, 16}, kFloat16};
    case k_32_FLOAT:
      return {{32}, kFloat32};
    case k_32_32_FLOAT:
      return {{32, 32}, kFloat32};
    default:
      // No bits means that GetPSIColorFormatInfo keeps everything, whatever the write mask.
      return {{}, kFloat32};
  }
}

}  // namespace

// Builds the mask of stored bits that a draw must leave alone, by clearing the field of each
// written component. For k_2_10_10_10 with only alpha written, bits 30 and 31 are cleared, giving
// 0x3FFFFFFF and 0xFFFFFFFF.
RenderTargetCache::PSIColorFormatInfo RenderTargetCache::GetPSIColorFormatInfo(
    xenos::ColorRenderTargetFormat format, uint32_t write_mask) {
  const ColorLayout layout = GetColorLayout(format);
  uint64_t keep = ~uint64_t{0};
  uint32_t offset = 0;
  for (uint32_t component = 0; component < 4; ++component) {
    const uint32_t bits = layout.component_bits[component];
    // A component can be 32 bits wide, so the shift needs a 64-bit operand.
    if (bits != 0 && (write_mask >> component) & 1)
      keep &= ~(((uint64_t{1} << bits) - 1) << offset);
    // Components that are not written still take up room, so the offset advances for them too.
    offset += bits;
  }
  return {layout.clamp, {static_cast<uint32_t>(keep), static_cast<uint32_t>(keep >> 32)}};
}

}  // namespace qor::graphics
