// One of the game's menu fonts as plain data, its cache file, and how it is made from the game's
// two documents. Any thread.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace varnok::game_font {

// The one font that the unnamed drawing calls use.
inline constexpr std::string_view kMainFont = "normal_large";

// As it lies in the cache file.
struct Glyph {
  // Texels of the font's texture.
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t rows = 0;
  // Font units from the pen.
  int32_t min_x = 0;
  int32_t y_offset = 0;
  int32_t advance = 0;
  float scale = 1;
};

struct FontData {
  int width = 0;
  int height = 0;
  std::map<int32_t, Glyph> glyphs;
  // What is added to the pen between two codes.
  std::map<std::pair<int32_t, int32_t>, int32_t> kerning;
  // One alpha byte a texel, from the top row down.
  std::vector<uint8_t> pixels;
};

// Each is empty for input that is damaged or has too few glyphs.
std::optional<FontData> FontFromEntries(std::string_view name, std::span<const uint8_t> document,
                                        std::span<const uint8_t> texture);
std::optional<FontData> DecodeCache(std::span<const uint8_t> file);
std::vector<uint8_t> EncodeCache(const FontData& font);

}  // namespace varnok::game_font
