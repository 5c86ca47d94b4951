#pragma once

#include <cstdint>

#include "qor/graphics/guest/format_info.h"
#include "qor/graphics/guest/words.h"
#include "qor/graphics/guest/xenos.h"

namespace qor::graphics {

// One way of looking at EDRAM, from a base tile round to that tile again. A host render target
// exists for each that is drawn to. Without a pitch the key is empty and names none.
struct RenderTargetKey {
  static constexpr uint32_t kMaxPitchTiles = 255;

  uint32_t base_tiles : 11 = 0;
  uint32_t pitch_tiles_at_32bpp : 8 = 0;
  xenos::MsaaSamples msaa_samples : 2 = {};
  uint32_t is_depth : 1 = 0;
  uint32_t resource_format : 4 = 0;
  uint32_t unused0 : 6 = 0;

  bool IsEmpty() const { return pitch_tiles_at_32bpp == 0; }
  xenos::ColorRenderTargetFormat GetColorFormat() const {
    return static_cast<xenos::ColorRenderTargetFormat>(resource_format);
  }
  xenos::DepthRenderTargetFormat GetDepthFormat() const {
    return static_cast<xenos::DepthRenderTargetFormat>(resource_format);
  }
  bool Is64bpp() const {
    return !is_depth && xenos::IsColorRenderTargetFormat64bpp(GetColorFormat());
  }
  // The tiles that a row really takes.
  uint32_t GetPitchTiles() const { return pitch_tiles_at_32bpp * (Is64bpp() ? 2 : 1); }
  const char* GetFormatName() const {
    return is_depth ? xenos::GetDepthRenderTargetFormatName(GetDepthFormat())
                    : xenos::GetColorRenderTargetFormatName(GetColorFormat());
  }

  bool operator==(const RenderTargetKey& other) const { return ToWord(*this) == ToWord(other); }
};

}  // namespace qor::graphics
