#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "varnok/kit/atlas.h"
#include "varnok/kit/game_font/font_data.h"

namespace varnok::game_font {

// A game font that is ready to draw. Each byte of a text is one character. UI thread only.
class Font {
 public:
  // How a text is set, in pixels.
  struct Setting {
    // For one font unit.
    float unit;
    // For one font unit of a glyph's advance.
    float advance_unit;
    // The advance of a character that the font lacks, in font units.
    float missing_advance;
    // After every character.
    float spacing;
  };

  explicit Font(FontData data);
  Font(const Font&) = delete;

  const FontData& data() const { return data_; }
  // Of the capital letters.
  int cap_rows() const { return cap_rows_; }
  int cap_top() const { return cap_top_; }

  // Where the texture lies in the atlas just now; empty when the atlas cannot take it.
  std::optional<ImFontAtlasRect> EnsureRect();

  // The pen's travel.
  float Width(std::string_view text, const Setting& setting) const;
  // The pen starts at `origin`, from which the glyphs' own offsets count.
  void Draw(ImDrawList* draw, const ImFontAtlasRect& texture, ImVec2 origin, ImU32 colour,
            std::string_view text, const Setting& setting) const;

 private:
  // Takes the capitals' height and top from a reference glyph.
  void MeasureCaps();
  template <typename Visit>
  float Walk(std::string_view text, const Setting& setting, Visit visit) const;

  const FontData data_;
  std::array<const Glyph*, 256> glyphs_{};
  // Spares most characters the look-up of a pair.
  std::array<bool, 256> begins_pair_{};
  int cap_rows_ = 1;
  int cap_top_ = 0;
  kit::AtlasSlot slot_;
};

}  // namespace varnok::game_font
