// Lettering. A position is the text's top left; a null font measures 0 and draws nothing.
#pragma once

#include <imgui.h>

#include <array>
#include <string>
#include <string_view>

namespace varnok::kit {

float TextWidth(ImFont* font, float size, std::string_view text);
// The text itself when it is no wider than `max_width`, else as many of its first characters as fit
// with "..." after them.
std::string CutToWidth(ImFont* font, float size, std::string_view text, float max_width);
void Text(ImDrawList* draw, ImFont* font, float size, ImVec2 position, ImU32 colour,
          std::string_view text);
// The scale of text that the player types.
constexpr float TypedScale(ImFont*, float) { return 1; }

// The places of the copies that make an outline `width` pixels wide, heavier towards the lower
// right.
inline std::array<ImVec2, 5> OutlineOffsets(float width) {
  return {{{-width, 0}, {width, 0}, {0, -width}, {0, width}, {width, width}}};
}

// With `spacing` pixels between the characters. Both give the width.
float SpacedWidth(ImFont* font, float size, std::string_view text, float spacing);
// As `CutToWidth`, letter-spaced.
std::string SpacedCutToWidth(ImFont* font, float size, std::string_view text, float max_width,
                             float spacing);
float Spaced(ImDrawList* draw, ImFont* font, float size, ImVec2 position, ImU32 colour,
             std::string_view text, float spacing);

// Text wrapped at `wrap_width` (not at all when it is not above 0), a line of `size` pixels below
// the other. A line breaks at a line break or at blanks, which neither line keeps: a word such as a
// version number stays whole, unless it is wider than the whole width, which cuts it between
// characters.
ImVec2 WrappedSize(ImFont* font, float size, std::string_view text, float wrap_width);
// Both give the height.
float WrappedHeight(ImFont* font, float size, std::string_view text, float wrap_width);
float Wrapped(ImDrawList* draw, ImFont* font, float size, ImVec2 position, ImU32 colour,
              std::string_view text, float wrap_width);

// Shrinks to `max_width` when that is above 0, staying centred on the band of `size`. Gives the
// width.
float Heading(ImDrawList* draw, float size, ImVec2 position, ImU32 colour, std::string_view text,
              float spacing, float max_width = 0);

// The game's own menu fonts, whose size is the height of their capitals. While one is not ready, a
// kit font stands in.
enum class GameFont {
  HeadlineLarge,
  HeadlineMedium,
  NormalLarge,
  NormalMedium,
  ListHeader,
  ListItem,
  HeadNumbers,
};

bool GameFontReady(GameFont font);
// Both give the width.
float GameTextWidth(GameFont font, float size, std::string_view text, float spacing = 0);
float GameText(ImDrawList* draw, GameFont font, float size, ImVec2 position, ImU32 colour,
               std::string_view text, float spacing = 0);
// As `CutToWidth`, in a game font.
std::string GameCutToWidth(GameFont font, float size, std::string_view text, float max_width,
                           float spacing = 0);

}  // namespace varnok::kit
