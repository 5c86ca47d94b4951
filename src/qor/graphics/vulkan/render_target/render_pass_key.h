#pragma once

#include <bit>
#include <cstdint>

#include "qor/graphics/guest/words.h"
#include "qor/graphics/guest/xenos.h"
#include "qor/graphics/target/render_target_key.h"

namespace qor::graphics::vulkan {

// The attachments of a render pass, in one word (ToWord). Pipeline storage files hold it.
struct RenderPassKey {
  xenos::MsaaSamples msaa_samples : 2 = {};
  uint32_t depth_used : 1 = 0;
  // A bit for each colour target.
  uint32_t color_used : 4 = 0;
  xenos::DepthRenderTargetFormat depth_format : 1 = {};
  // Four bits for each colour target.
  uint32_t color_formats : 16 = 0;
  uint32_t color_uses_transfer_formats : 1 = 0;
  uint32_t unused0 : 7 = 0;

  bool HasAttachments() const { return depth_used || color_used; }
  // Up to the last one that is used.
  uint32_t GetColorAttachmentCount() const { return std::bit_width(uint32_t{color_used}); }
  bool IsColorUsed(uint32_t index) const { return (color_used >> index) & 1; }
  xenos::ColorRenderTargetFormat GetColorFormat(uint32_t index) const {
    return static_cast<xenos::ColorRenderTargetFormat>((color_formats >> (4 * index)) & 0xF);
  }

  // `color_index` means nothing for a depth target.
  void Attach(RenderTargetKey target, uint32_t color_index) {
    if (target.is_depth) {
      depth_used = 1;
      depth_format = target.GetDepthFormat();
    } else {
      color_used |= 1u << color_index;
      color_formats |= target.resource_format << (4 * color_index);
    }
  }

  bool operator==(const RenderPassKey& other) const { return ToWord(*this) == ToWord(other); }
};

}  // namespace qor::graphics::vulkan
