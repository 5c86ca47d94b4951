// The game's atlases: a texture, and a document that says where each sprite lies in it.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "varnok/files/formats/archive.h"
#include "varnok/files/formats/picture.h"

namespace varnok::art {

// In fractions of the texture's size, from its top left corner.
struct SpriteRect {
  float min_u = 0;
  float min_v = 0;
  float max_u = 1;
  float max_v = 1;
};

using SpriteRects = std::map<std::string, SpriteRect, std::less<>>;

// By key. None when the document is missing or damaged.
SpriteRects AtlasRects(const Archive& archive, std::string_view description);

// With `trim`, only as far as it is visible. Empty when nothing is left.
std::optional<Picture> CutSprite(const Picture& atlas, const SpriteRect& rect, bool trim);

}  // namespace varnok::art
