/*
 * Keeps the loaded fonts by name and draws or measures text with them in two styles. The readiness
 * calls store the folders that loading uses, so they belong before any drawing or measuring. Get
 * loads a font on first use and remembers a failure; a readiness call later allows another
 * attempt. The named functions place capitals by their exact height, while the older ones layer
 * several copies of the main font for a bolder look.
 */
#include "varnok/kit/game_font/vn_font.h"

#include <map>
#include <string>

#include "qor/base/environment.h"
#include "qor/logging/log.h"
#include "varnok/kit/game_font/font.h"
#include "varnok/kit/game_font/font_cache.h"
#include "varnok/kit/palette.h"
#include "varnok/kit/text.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;
using game_font::Font;
using game_font::kMainFont;

constexpr double kRetrySeconds = 2;
constexpr float kOlderLineHeight = 42;

// `tried` stops Get from loading again, whether or not a font came of it. The start value of
// `last_retry` lies far enough back for the first failure to be eligible for a retry at once.
struct FontRecord {
  std::optional<Font> font;
  bool tried = false;
  double last_retry = -1000;
};

// The transparent comparison lets a string_view be looked up without making a string.
std::map<std::string, FontRecord, std::less<>> g_fonts;
// Those of the last readiness call.
fs::path g_game_dir;
fs::path g_cache_dir;

void LogLoaded(std::string_view name, const std::optional<Font>& font) {
  const game_font::FontData none;
  const game_font::FontData& data = font ? font->data() : none;
  QOR_LOG_INFO("VN menu font {}: {} ({} glyphs, {} kerning pairs, {}x{}, capitals {} rows)", name,
               font ? "ready" : "not found", data.glyphs.size(), data.kerning.size(), data.width,
               data.height, font ? font->cap_rows() : 0);
}

// The reference stays valid when other names are added, since a map does not move its entries.
FontRecord& Get(std::string_view name) {
  const auto known = g_fonts.find(name);
  FontRecord& record = known != g_fonts.end() ? known->second : g_fonts[std::string(name)];
  // Marked before loading, so that a missing font does not cost file reads in each call that draws
  // or measures.
  if (std::exchange(record.tried, true)) return record;
  if (auto data = game_font::LoadFont(name, g_game_dir, g_cache_dir))
    record.font.emplace(std::move(*data));
  // A missing main font is logged at each attempt; another font is logged only once it is found.
  if (record.font || name == kMainFont) LogLoaded(name, record.font);
  return record;
}

// Scales so that the capitals come out `size` pixels high: size 18 for capitals of 36 rows gives a
// unit of 0.5. A missing glyph advances by a third of the capitals' rows.
Font::Setting NamedSetting(const Font& font, float size, float spacing) {
  const float unit = size / font.cap_rows();
  return {unit, unit, static_cast<float>(font.cap_rows() / 3), spacing};
}

// Size 42 gives a unit of 1.55 and an advance unit of 1.364, so the letters stand closer than
// their own advances would put them.
Font::Setting OlderSetting(float size) {
  const float unit = 1.55f * size / kOlderLineHeight;
  return {.unit = unit, .advance_unit = unit * 0.88f, .missing_advance = 10, .spacing = 0};
}

// A faint halo, then three coats that build the letters' own alpha up.
void DrawOlder(ImDrawList* draw, ImVec2 position, float size, ImU32 colour, std::string_view text) {
  std::optional<Font>& font = Get(kMainFont).font;
  const std::optional<ImFontAtlasRect> texture = font ? font->EnsureRect() : std::nullopt;
  if (!texture) return;
  const Font::Setting setting = OlderSetting(size);
  // Lifts the text by ten font units, which is 15.5 pixels at size 42.
  const ImVec2 origin = position - ImVec2(0, 10 * setting.unit);
  const float halo = 0.9f * size / kOlderLineHeight;
  // Fades with the text: an opaque colour gives a halo alpha of about 35.
  const ImU32 faint = kit::WithAlpha(colour, (colour >> IM_COL32_A_SHIFT) * 0.14f);
  for (const ImVec2 shift :
       {ImVec2(-halo, 0), ImVec2(halo, 0), ImVec2(0, -halo), ImVec2(0, halo)}) {
    font->Draw(draw, *texture, origin + shift, faint, text, setting);
  }
  // With ordinary alpha blending, an edge of half coverage in an opaque colour reaches 0.875 after
  // three coats, which makes thin strokes look heavier.
  for (int coat = 0; coat < 3; ++coat) font->Draw(draw, *texture, origin, colour, text, setting);
}

}  // namespace

bool VnFontReadyNamed(std::string_view name, const fs::path& game_dir, const fs::path& cache_dir) {
  // Asked for every text, so the folders are copied only when they change.
  if (g_game_dir.native() != game_dir.native()) g_game_dir = game_dir;
  if (g_cache_dir.native() != cache_dir.native()) g_cache_dir = cache_dir;
  FontRecord& record = Get(name);
  // Clearing the flag does not load anything here. This call still returns false, and the next Get
  // for the name reads the files again. A font already loaded is kept even when the folders
  // change.
  if (!record.font && ImGui::GetTime() - record.last_retry > kRetrySeconds) {
    record.last_retry = ImGui::GetTime();
    record.tried = false;
  }
  return record.font.has_value();
}

bool VnFontReady(const fs::path& game_dir, const fs::path& cache_dir) {
  return VnFontReadyNamed(kMainFont, game_dir, cache_dir);
}

bool VnTextNamed(std::string_view name, ImDrawList* draw, ImVec2 position, float size, ImU32 colour,
                 std::string_view text, float spacing) {
  std::optional<Font>& font = Get(name).font;
  const std::optional<ImFontAtlasRect> texture = font ? font->EnsureRect() : std::nullopt;
  if (!texture) return false;
  const Font::Setting setting = NamedSetting(*font, size, spacing);
  // Glyph offsets count from above the capitals, so their top is subtracted to put it at the given
  // position.
  font->Draw(draw, *texture, position - ImVec2(0, font->cap_top() * setting.unit), colour, text,
             setting);
  return true;
}

float VnTextWidthNamed(std::string_view name, std::string_view text, float size, float spacing) {
  // A font that is not loaded measures 0, so a layout has to cope with an empty width.
  const std::optional<Font>& font = Get(name).font;
  return font ? font->Width(text, NamedSetting(*font, size, spacing)) : 0;
}

void VnText(ImDrawList* draw, ImVec2 position, float size, ImU32 colour, std::string_view text,
            ImU32 outline_colour) {
  if (outline_colour != 0) {
    // The outline goes first so that the text covers its inner part. Its offset is 1.6 pixels at
    // size 42 and grows with the size.
    for (const ImVec2 shift : kit::OutlineOffsets(size / kOlderLineHeight * 1.6f)) {
      DrawOlder(draw, position + shift, size, outline_colour, text);
    }
  }
  DrawOlder(draw, position, size, colour, text);
}

float VnTextWidth(std::string_view text, float size) {
  const std::optional<Font>& font = Get(kMainFont).font;
  return font ? font->Width(text, OlderSetting(size)) : 0;
}

void VnFontDebug(ImDrawList* draw) {
  // Read once per run, so a later change of the variable has no effect.
  static const bool wanted = qor::GetEnv("VN_FONT_DEBUG").value_or("").starts_with('1');
  if (!wanted) return;
  std::optional<Font>& font = Get(kMainFont).font;
  const std::optional<ImFontAtlasRect> texture = font ? font->EnsureRect() : std::nullopt;
  if (!texture) return;
  // One texel per pixel from the top left corner of the screen.
  const kit::Rect box{{0, 0}, ImVec2(font->data().width, font->data().height)};
  kit::Fill(draw, box, IM_COL32_BLACK);
  kit::AtlasQuad(draw, box, texture->uv0, texture->uv1, kit::kWhite);
}

}  // namespace varnok
