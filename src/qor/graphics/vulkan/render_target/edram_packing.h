// Generated code that goes between what a host render target holds and the guest's bits in EDRAM.
#pragma once

#include <array>
#include <cstdint>

#include "qor/graphics/spirv/backend/color_formats.h"
#include "qor/graphics/spirv/value.h"
#include "qor/graphics/vulkan/render_target/config.h"

namespace qor::graphics::vulkan {

// A colour format as its transfer view shows it.
class ColorPacking {
 public:
  ColorPacking(const RenderTargetConfig& config, xenos::ColorRenderTargetFormat format,
               xenos::MsaaSamples samples);

  // Of a texel.
  spirv::Kind kind() const { return is_integer_ ? spirv::Kind::kUint : spirv::Kind::kFloat; }
  // 0 for a number that is no format.
  uint32_t component_count() const {
    return xenos::GetColorRenderTargetFormatComponentCount(format_);
  }
  bool is_64bpp() const { return xenos::IsColorRenderTargetFormat64bpp(format_); }
  // Whether the same texel stands for the same bits in both, with no detour through them.
  bool SharesTexelsWith(const ColorPacking& other) const;

  // From four components. A number that is no format packs to 0.
  spirv::SampleWords Pack(spirv::Value texel) const;
  // To `component_count` components.
  spirv::Value Unpack(const spirv::SampleWords& words) const;

 private:
  // One word and two 16-bit channels.
  spirv::Value EmitPackColor16(spirv::Value pair) const;
  spirv::Value EmitUnpackColor16(spirv::Value word) const;

  // Formats that the host stores alike are one here.
  xenos::ColorRenderTargetFormat format_;
  bool is_integer_ = false;
  bool is_float_like_;
};

// The 24 bits of a host depth, and back.
spirv::Value EncodeDepth(const RenderTargetConfig& config, xenos::DepthRenderTargetFormat format,
                         spirv::Value depth);
spirv::Value DecodeDepth(xenos::DepthRenderTargetFormat format, spirv::Value depth24);

inline constexpr uint32_t kStencilBits = 8;

inline spirv::Value PackDepthStencil(spirv::Value depth24, spirv::Value stencil) {
  return InsertBits(stencil, depth24, kStencilBits, 32 - kStencilBits);
}

}  // namespace qor::graphics::vulkan
