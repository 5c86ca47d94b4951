/*
 * Turns the raw bits of a guest clear into the value that a Vulkan clear takes for the same
 * target. Depth targets use the low 32 bits, split into depth and stencil. Colour targets are
 * decoded one component at a time by storage format, each becoming a 32-bit word in the clear
 * value. Such a word holds a float's bits or, where the configuration picks an integer transfer
 * view, the guest's code itself, so view and value must come from the same configuration.
 */
#include "qor/graphics/vulkan/render_target/clear_values.h"

#include <algorithm>
#include <bit>

#include "qor/graphics/guest/float_formats.h"

namespace qor::graphics::vulkan {
namespace {

using Format = xenos::ColorRenderTargetFormat;

// The 64-bit mask lets a width of 32 work, where a 32-bit shift would be undefined. Field 1 of
// 0x11223344 at width 8 is 0x33.
uint32_t Field(uint64_t bits, uint32_t index, uint32_t width) {
  return static_cast<uint32_t>((bits >> (index * width)) & ((uint64_t{1} << width) - 1));
}

// Up to 24 bits, code and divisor are both exact in a float, so the highest code gives exactly 1.
float Unorm(uint32_t code, uint32_t width) {
  return static_cast<float>(code) / static_cast<float>((1u << width) - 1);
}

// The guest's half floats have no denormals, and their highest exponent is one like any other.
float WidenHalf(uint32_t half) {
  constexpr uint32_t kRebias = (127 - 15) << 23;
  // 0x3C00 shifts to 0x07800000 and rebiases to 0x3F800000, which is 1.0; 0x7C00 becomes 65536
  // rather than infinity. A zero exponent gives a zero that keeps its sign.
  const uint32_t magnitude = half & 0x7C00 ? ((half & 0x7FFF) << 13) + kRebias : 0;
  return std::bit_cast<float>((half & 0x8000) << 16 | magnitude);
}

// The bits of a float or, in an integer view, an integer.
uint32_t GetComponent(const RenderTargetConfig& config, RenderTargetKey target, uint64_t bits,
                      uint32_t index) {
  const Format format = xenos::GetStorageColorFormat(target.GetColorFormat());
  const bool is_alpha = index == 3;
  switch (format) {
    case Format::k_8_8_8_8:
    case Format::k_8_8_8_8_GAMMA: {
      const float value = Unorm(Field(bits, index, 8), 8);
      // Alpha is never gamma-encoded. With 8-bit storage the encoded value is kept as it is.
      const bool is_linear =
          format == Format::k_8_8_8_8_GAMMA && config.gamma_linear_unorm16 && !is_alpha;
      return ToWord(is_linear ? xenos::PWLGammaToLinear(value) : value);
    }
    case Format::k_2_10_10_10:
    case Format::k_2_10_10_10_FLOAT: {
      // Alpha has only two bits. Cutting the value to 32 bits makes the ten-bit field at bit 30
      // end there, so nothing from the upper half leaks in.
      const uint32_t code = Field(static_cast<uint32_t>(bits), index, 10);
      if (is_alpha) return ToWord(Unorm(code, 2));
      return ToWord(format == Format::k_2_10_10_10 ? Unorm(code, 10) : xenos::Float7e3To32(code));
    }
    case Format::k_32_FLOAT:
    case Format::k_32_32_FLOAT:
      // Float and integer views want the same word here, so no conversion is needed.
      return Field(bits, index, 32);
    default: {
      const uint32_t code = Field(bits, index, 16);
      bool is_integer = false;
      config.GetColorOwnershipTransferVulkanFormat(format, target.msaa_samples, &is_integer);
      if (is_integer) return code;
      return ToWord(config.IsColor16FormatFloatLike(format)
                        ? WidenHalf(code)
                        : std::max(static_cast<int16_t>(code) / 32767.0f, -1.0f));
    }
  }
}

VkClearDepthStencilValue GetDepthStencil(xenos::DepthRenderTargetFormat format, uint32_t word) {
  // Depth is the upper 24 bits, stencil the low 8: in D24S8, 0xFFFFFF01 gives depth 1 and stencil
  // 1.
  const uint32_t depth24 = word >> 8;
  // A float host depth is half the guest's.
  const float depth = format == xenos::DepthRenderTargetFormat::kD24S8
                          ? Unorm(depth24, 24)
                          : xenos::Float20e4To32(depth24) * 0.5f;
  return {depth, word & 0xFF};
}

}  // namespace

VkClearValue GetHostClearValue(const RenderTargetConfig& config, RenderTargetKey target,
                               uint64_t bits) {
  if (target.is_depth) {
    return {.depthStencil = GetDepthStencil(target.GetDepthFormat(), static_cast<uint32_t>(bits))};
  }
  // Components that the format lacks stay zero. Float bits can go in through the integer member
  // because the union's members share storage.
  VkClearColorValue color{.uint32 = {}};
  const uint32_t count = xenos::GetColorRenderTargetFormatComponentCount(target.GetColorFormat());
  for (uint32_t i = 0; i < count; ++i) color.uint32[i] = GetComponent(config, target, bits, i);
  return {.color = color};
}

}  // namespace qor::graphics::vulkan
