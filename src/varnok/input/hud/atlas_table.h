// The game's UI atlases that hold button prompts, known by size and by the hash of their pictures.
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

// The game's own five.
std::span<const Atlas> GameAtlases();

// FNV-1a 64 over the bytes.
uint64_t Fnv1a64(const uint8_t* bytes, size_t size);

}  // namespace varnok
