// The textures in the game's archives: a header and tiled texels. Nothing here logs; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "varnok/files/formats/archive.h"
#include "varnok/files/formats/picture.h"

namespace varnok {

struct TextureResource {
  enum Format : uint32_t { kDxt1 = 0, kDxt3 = 1, kDxt5 = 2, kArgb = 9, kAlpha = 10 };

  // Empty when the header is cut short or a side is not from 1 to 4096.
  static std::optional<TextureResource> Parse(std::span<const uint8_t> resource);

  // It may be none of those named.
  Format format;
  uint32_t width;
  uint32_t height;
  // The rest of the resource, top level first.
  std::span<const uint8_t> texels;
};

// The top level. Pixels that the data or its whole blocks do not cover are white. Empty for a bad
// header or an unknown format.
std::optional<Picture> DecodeXenonTexture(std::span<const uint8_t> resource);

// These are also empty when the entry is not there. A name is taken in any letter case.
std::optional<Picture> DecodeEntry(const Archive& archive, std::string_view name);
std::optional<Picture> DecodeEntry(const Archive& archive, const Archive::Entry& entry);

}  // namespace varnok
