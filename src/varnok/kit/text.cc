#include "varnok/kit/text.h"

#include <imgui_internal.h>

#include <cfloat>
#include <iterator>

#include "qor/base/text.h"
#include "varnok/kit/fonts.h"
#include "varnok/kit/game_font/vn_font.h"
#include "varnok/kit/images.h"

namespace varnok::kit {
namespace {

// The share of a kit font's size that a game font of the same look has.
constexpr float kHeadlineFactor = 0.72f;

struct GameFontInfo {
  std::string_view name;
  ImFont* Fonts::*fallback;
  float factor;
};

constexpr GameFontInfo kGameFonts[] = {
    {"headline_large", &Fonts::heading, kHeadlineFactor},
    {"headline_medium", &Fonts::heading, kHeadlineFactor},
    {"normal_large", &Fonts::bold, 0.72f},
    {"normal_medium", &Fonts::bold, 0.72f},
    {"list_header", &Fonts::caption, 0.6f},
    {"list_item", &Fonts::caption, 0.6f},
    {"headnumbers", &Fonts::heading, kHeadlineFactor},
};

const GameFontInfo& InfoOf(GameFont font) {
  if (static_cast<size_t>(font) >= std::size(kGameFonts)) font = GameFont::NormalLarge;
  return kGameFonts[static_cast<size_t>(font)];
}

ImVec2 Measure(ImFont* font, float size, std::string_view text) {
  if (!font || size <= 0) return {};
  if (text.empty()) return {0, size};
  return font->CalcTextSizeA(size, FLT_MAX, 0, text.data(), text.data() + text.size());
}

void AddText(ImDrawList* draw, ImFont* font, float size, ImVec2 position, ImU32 colour,
             std::string_view text) {
  if (!font || size <= 0 || text.empty()) return;
  draw->AddText(font, size, position, colour, text.data(), text.data() + text.size());
}

std::string_view TakeCharacter(std::string_view& text) {
  size_t length = 1;
  while (length < text.size() && (text[length] & 0xC0) == 0x80) ++length;
  const std::string_view character = text.substr(0, length);
  text.remove_prefix(length);
  return character;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view SkipBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  return text;
}

// The widths of a font's characters at one size, as the font itself adds them up.
class Advances {
 public:
  Advances(ImFont* font, float size)
      : baked_(font->GetFontBaked(size)), scale_(size / baked_->Size) {}

  // Takes one character, as the font reads it, off the front of a text that is not empty, and
  // gives its width.
  float Take(std::string_view& text) const {
    unsigned int character = static_cast<unsigned char>(text.front());
    size_t length = 1;
    if (character >= 0x80) {
      length = ImTextCharFromUtf8(&character, text.data(), text.data() + text.size());
    }
    text.remove_prefix(length);
    return character == '\r' ? 0 : baked_->GetCharAdvance(static_cast<ImWchar>(character)) * scale_;
  }

 private:
  ImFontBaked* baked_;
  float scale_;
};

// The first line of a paragraph, which holds no line break, at the wrap width, found in one walk
// over its characters: up to the end of its last word that fits, or up to the blanks before its
// first word when that word does not fit after them; else as many of the characters of a first
// word wider than the whole width as fit, and at least one.
std::string_view FirstLine(const Advances& advances, std::string_view paragraph, float wrap_width) {
  if (wrap_width <= 0) return paragraph;
  size_t line_end = 0, fits = 0;
  float width = 0;
  std::string_view rest = paragraph;
  while (!rest.empty()) {
    const size_t at = paragraph.size() - rest.size();
    const bool blank = IsBlank(rest.front());
    // A word ends here, or the blanks that begin the paragraph do.
    if (at > 0 && blank != IsBlank(paragraph[at - 1]) && (blank || line_end == 0)) line_end = at;
    width += advances.Take(rest);
    if (width > wrap_width) break;
    fits = paragraph.size() - rest.size();
  }
  if (width <= wrap_width) return paragraph;
  if (line_end > 0) return paragraph.substr(0, line_end);
  if (fits > 0) return paragraph.substr(0, fits);
  // Not even the first character fits: it makes the line alone.
  std::string_view first = paragraph;
  advances.Take(first);
  return paragraph.substr(0, paragraph.size() - first.size());
}

// Calls `place(line, index)` for each line of the text wrapped at the wrap width (none, when it
// is not above 0), and gives their count. A line breaks at a line break, or at the blanks after
// its last word that fits, which neither line then holds: so a word such as a version number is
// never broken, unless it is wider than the whole width, which cuts it between characters.
template <typename Place>
int ForEachLine(ImFont* font, float size, std::string_view text, float wrap_width, Place place) {
  const Advances advances(font, size);
  int lines = 0;
  while (!text.empty()) {
    const size_t paragraph_end = std::min(text.find('\n'), text.size());
    const std::string_view line = FirstLine(advances, text.substr(0, paragraph_end), wrap_width);
    place(line, lines++);
    text.remove_prefix(line.size());
    if (line.size() < paragraph_end) {
      text = SkipBlanks(text);
      // The blanks after a paragraph's last word, where it broke, leave no empty line.
      if (text.starts_with('\n')) text.remove_prefix(1);
    } else if (!text.empty()) {
      // A line break that ends the text begins no line.
      text.remove_prefix(1);
    }
  }
  return lines;
}

// Calls `place(piece, offset)` for each piece of the text, and gives the width of them all.
template <typename Place>
float LayOut(ImFont* font, float size, std::string_view text, float spacing, Place place) {
  if (!font || text.empty()) return 0;
  float pen = 0;
  while (!text.empty()) {
    const std::string_view piece = spacing == 0 ? std::exchange(text, {}) : TakeCharacter(text);
    place(piece, pen);
    pen += TextWidth(font, size, piece) + spacing;
  }
  return pen - spacing;
}

float SqueezeOf(const ImFont* font) {
  return font == GetFonts()->heading ? GetFonts()->heading_width : 1;
}

// What shrinks a text of that width to the limit, if there is one.
float FitFactor(float width, float max_width) {
  return max_width > 0 && max_width < width ? max_width / width : 1;
}

// The text itself when `width` of it is no more than `max_width`, else as many of its first
// characters as fit with "..." after them.
template <typename Width>
std::string CutBy(Width width, std::string_view text, float max_width) {
  if (width(text) <= max_width) return std::string(text);
  constexpr std::string_view kEllipsis = "...";
  const float room = max_width - width(kEllipsis);
  // The widths of the text's beginnings grow with their length; each is cut between characters,
  // as a character cut in two measures as another one.
  size_t fits = 0, too_long = text.size();
  for (;;) {
    size_t middle = qor::CutUtf8(text, (fits + too_long) / 2).size();
    if (middle <= fits) {
      std::string_view rest = text.substr(fits);
      if (!qor::ConsumeUtf8(rest)) break;
      middle = text.size() - rest.size();
    }
    if (middle >= too_long) break;
    (width(text.substr(0, middle)) <= room ? fits : too_long) = middle;
  }
  return std::string(text.substr(0, fits)).append(kEllipsis);
}

}  // namespace

float TextWidth(ImFont* font, float size, std::string_view text) {
  return Measure(font, size, text).x;
}

std::string CutToWidth(ImFont* font, float size, std::string_view text, float max_width) {
  return CutBy([&](std::string_view piece) { return TextWidth(font, size, piece); }, text,
               max_width);
}

void Text(ImDrawList* draw, ImFont* font, float size, ImVec2 position, ImU32 colour,
          std::string_view text) {
  AddText(draw, font, size, position, colour, text);
}

float SpacedWidth(ImFont* font, float size, std::string_view text, float spacing) {
  return LayOut(font, size, text, spacing, [](std::string_view, float) {}) * SqueezeOf(font);
}

std::string SpacedCutToWidth(ImFont* font, float size, std::string_view text, float max_width,
                             float spacing) {
  return CutBy([&](std::string_view piece) { return SpacedWidth(font, size, piece, spacing); },
               text, max_width);
}

float Spaced(ImDrawList* draw, ImFont* font, float size, ImVec2 position, ImU32 colour,
             std::string_view text, float spacing) {
  const int first_vertex = draw->VtxBuffer.Size;
  const float width = LayOut(font, size, text, spacing, [&](std::string_view piece, float offset) {
    Text(draw, font, size, {position.x + offset, position.y}, colour, piece);
  });
  const float squeeze = SqueezeOf(font);
  for (int i = first_vertex; squeeze != 1 && i < draw->VtxBuffer.Size; ++i) {
    float& x = draw->VtxBuffer[i].pos.x;
    x = position.x + (x - position.x) * squeeze;
  }
  return width * squeeze;
}

ImVec2 WrappedSize(ImFont* font, float size, std::string_view text, float wrap_width) {
  if (!font || size <= 0) return {};
  float width = 0;
  const int lines = ForEachLine(font, size, text, wrap_width, [&](std::string_view line, int) {
    width = std::max(width, TextWidth(font, size, line));
  });
  return {width, std::max(lines, 1) * size};
}

float WrappedHeight(ImFont* font, float size, std::string_view text, float wrap_width) {
  if (!font || size <= 0) return 0;
  const int lines = ForEachLine(font, size, text, wrap_width, [](std::string_view, int) {});
  return std::max(lines, 1) * size;
}

float Wrapped(ImDrawList* draw, ImFont* font, float size, ImVec2 position, ImU32 colour,
              std::string_view text, float wrap_width) {
  if (!font || size <= 0) return 0;
  const int lines = ForEachLine(font, size, text, wrap_width, [&](std::string_view line, int row) {
    AddText(draw, font, size, {position.x, position.y + row * size}, colour, line);
  });
  return std::max(lines, 1) * size;
}

float Heading(ImDrawList* draw, float size, ImVec2 position, ImU32 colour, std::string_view text,
              float spacing, float max_width) {
  const auto centred = [&](float shrunk) { return position + ImVec2(0, (size - shrunk) / 2); };
  if (GameFontReady(GameFont::HeadlineLarge)) {
    const float width = GameTextWidth(GameFont::HeadlineLarge, kHeadlineFactor * size, text);
    const float fit = FitFactor(width, max_width);
    const float game_size = kHeadlineFactor * size * fit;
    GameText(draw, GameFont::HeadlineLarge, game_size, centred(game_size), colour, text);
    return width * fit;
  }
  ImFont* font = GetFonts()->heading;
  const float fit = FitFactor(SpacedWidth(font, size, text, spacing), max_width);
  return Spaced(draw, font, size * fit, centred(size * fit), colour, text, spacing * fit);
}

bool GameFontReady(GameFont font) {
  // With no game folder only the fonts in the cache are seen.
  return !MenuArtDir().empty() && VnFontReadyNamed(InfoOf(font).name, {}, MenuCacheDir());
}

float GameTextWidth(GameFont font, float size, std::string_view text, float spacing) {
  const GameFontInfo& info = InfoOf(font);
  if (GameFontReady(font)) return VnTextWidthNamed(info.name, text, size, spacing);
  return SpacedWidth(GetFonts()->*info.fallback, size / info.factor, text, spacing);
}

std::string GameCutToWidth(GameFont font, float size, std::string_view text, float max_width,
                           float spacing) {
  return CutBy([&](std::string_view piece) { return GameTextWidth(font, size, piece, spacing); },
               text, max_width);
}

float GameText(ImDrawList* draw, GameFont font, float size, ImVec2 position, ImU32 colour,
               std::string_view text, float spacing) {
  if (text.empty()) return 0;
  const GameFontInfo& info = InfoOf(font);
  if (GameFontReady(font) && VnTextNamed(info.name, draw, position, size, colour, text, spacing)) {
    return VnTextWidthNamed(info.name, text, size, spacing);
  }
  ImFont* fallback = GetFonts()->*info.fallback;
  const float kit_size = size / info.factor;
  position.y -= (kit_size - size) / 2 + DropOf(fallback) * kit_size;
  return Spaced(draw, fallback, kit_size, position, colour, text, spacing);
}

}  // namespace varnok::kit
