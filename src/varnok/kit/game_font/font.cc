#include "varnok/kit/game_font/font.h"

#include <algorithm>
#include <utility>

namespace varnok::game_font {

Font::Font(FontData data) : data_(std::move(data)) {
  for (const auto& [code, glyph] : data_.glyphs) {
    if (std::in_range<uint8_t>(code)) glyphs_[code] = &glyph;
  }
  for (const auto& [codes, amount] : data_.kerning) {
    if (std::in_range<uint8_t>(codes.first)) begins_pair_[codes.first] = true;
  }
  MeasureCaps();
}

void Font::MeasureCaps() {
  // "H", else "A", else the lowest code.
  const Glyph* capital = glyphs_['H'] ? glyphs_['H'] : glyphs_['A'];
  if (!capital) capital = &data_.glyphs.begin()->second;
  cap_rows_ = std::max(capital->rows, 1);
  cap_top_ = capital->y_offset;
}

std::optional<ImFontAtlasRect> Font::EnsureRect() {
  return kit::PlaceCoverage(slot_, data_.width, data_.height, data_.pixels);
}

template <typename Visit>
float Font::Walk(std::string_view text, const Setting& setting, Visit visit) const {
  float pen = 0;
  std::optional<uint8_t> previous;
  for (const uint8_t code : text) {
    if (previous && begins_pair_[*previous]) {
      const auto pair = data_.kerning.find({*previous, code});
      if (pair != data_.kerning.end()) pen += pair->second * setting.unit;
    }
    const Glyph* glyph = glyphs_[code];
    if (glyph) visit(*glyph, pen);
    pen +=
        (glyph ? glyph->advance : setting.missing_advance) * setting.advance_unit + setting.spacing;
    previous = code;
  }
  return pen;
}

float Font::Width(std::string_view text, const Setting& setting) const {
  return Walk(text, setting, [](const Glyph&, float) {});
}

void Font::Draw(ImDrawList* draw, const ImFontAtlasRect& texture, ImVec2 origin, ImU32 colour,
                std::string_view text, const Setting& setting) const {
  const ImVec2 texel = (texture.uv1 - texture.uv0) / ImVec2(data_.width, data_.height);
  draw->PushTexture(ImGui::GetIO().Fonts->TexRef);
  Walk(text, setting, [&](const Glyph& glyph, float pen) {
    if (glyph.width <= 0 || glyph.rows <= 0) return;
    const ImVec2 size(glyph.width, glyph.rows);
    const ImVec2 corner =
        origin + ImVec2(pen + glyph.min_x * setting.unit, glyph.y_offset * setting.unit);
    const ImVec2 uv = texture.uv0 + ImVec2(glyph.x, glyph.y) * texel;
    draw->PrimReserve(6, 4);
    draw->PrimRectUV(corner, corner + size * (glyph.scale * setting.unit), uv, uv + size * texel,
                     colour);
  });
  draw->PopTexture();
}

}  // namespace varnok::game_font
