// What the guest's texture and render-target formats are.
#pragma once

#include <cstdint>

#include "qor/graphics/guest/program_export.h"
#include "qor/graphics/guest/xenos.h"

namespace qor::graphics {

enum class FormatType : uint32_t {
  // Uncompressed, and a colour format too.
  kResolvable = 0,
  kUncompressed = 1,
  // Stored in blocks of several texels.
  kCompressed = 2,
};

struct FormatInfo {
  xenos::TextureFormat format;
  const char* name;
  FormatType type;
  uint32_t block_width;
  uint32_t block_height;
  uint32_t bits_per_pixel;

  // `format` is below xenos::kTextureFormatCount.
  QOR_PROGRAM_EXPORT static const FormatInfo* Get(uint32_t format);
  static const FormatInfo* Get(xenos::TextureFormat format) {
    return Get(static_cast<uint32_t>(format));
  }

  uint32_t bytes_per_block() const { return block_width * block_height * bits_per_pixel / 8; }
};

namespace xenos {

// "kUnknown" for a number that is no format.
QOR_PROGRAM_EXPORT const char* GetColorRenderTargetFormatName(ColorRenderTargetFormat format);
QOR_PROGRAM_EXPORT const char* GetDepthRenderTargetFormatName(DepthRenderTargetFormat format);

}  // namespace xenos
}  // namespace qor::graphics
