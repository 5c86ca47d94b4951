// The layout of a UI atlas whose pictures the port redraws: button prompts, or the minimap's icons.
// An atlas is known by its size and the hash of its pictures. The game's own are in
// varnok/input/hud/atlas_table.h; a translation adds its own in its bindings.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace varnok {

struct AtlasButton {
  std::string_view name;
  // Texels of the atlas at scale 1.
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
};

struct Atlas {
  std::string_view name;
  uint32_t width;
  uint32_t height;
  // FNV-1a 64 of the untouched guest data.
  uint64_t hash;
  std::span<const AtlasButton> buttons;
};

inline constexpr std::string_view kIconAtlasName = "minimap_icons";

// Where the game's "menu_common" atlas holds its prompts; a title may lay out its own atlas so.
inline constexpr AtlasButton kMenuCommonButtons[] = {
    {"a", 86, 54, 26, 26},  {"b", 86, 28, 26, 26},      {"x", 90, 0, 26, 26},
    {"y", 0, 88, 26, 26},   {"start", 112, 46, 24, 22}, {"back", 86, 80, 24, 22},
    {"lt", 0, 30, 28, 30},  {"rt", 28, 30, 28, 30},     {"rs", 30, 0, 30, 30},
    {"lb", 30, 60, 30, 24}, {"rb", 56, 30, 30, 24},
};

}  // namespace varnok
