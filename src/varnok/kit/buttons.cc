#include "varnok/kit/buttons.h"

#include <array>
#include <map>
#include <string>
#include <vector>

#include "qor/base/file.h"
#include "qor/ui/image_decode.h"
#include "varnok/kit/atlas.h"
#include "varnok/kit/fonts.h"
#include "varnok/kit/images.h"
#include "varnok/kit/palette.h"
#include "varnok/kit/text.h"
#include "varnok/menu/api/menu_api.h"

namespace varnok::kit {
namespace {

struct StyleInfo {
  std::string_view setting;
  std::string_view name;
  // Empty for a style without picture files.
  std::string_view folder;
};

constexpr std::array<StyleInfo, 6> kStyles{{
    {"xbox360", "Xbox 360", ""},
    {"xbox_series", "Xbox Series", "xbox_series"},
    {"ps3", "PlayStation 3", "ps2"},
    {"ps5", "PlayStation 5", "ps5"},
    {"steam_deck", "Steam Deck", "steam_deck"},
    {"keyboard", "Keyboard and mouse", "keyboard"},
}};

struct ButtonInfo {
  std::string_view picture;
  // Empty for a button of which the game has no art.
  std::string_view art;
  std::string_view label;
  // 0 for a button that is drawn as a key cap.
  ImU32 face_colour = 0;
};

constexpr ButtonInfo kButtons[] = {
    {"a", "glyph_a", "A", IM_COL32(87, 168, 59, 255)},
    {"b", "glyph_b", "B", IM_COL32(217, 55, 47, 255)},
    {"x", "glyph_x", "X", IM_COL32(47, 127, 209, 255)},
    {"y", "glyph_y", "Y", IM_COL32(232, 185, 35, 255)},
    {"lb", "glyph_lb", "LB"},
    {"rb", "glyph_rb", "RB"},
    {"lt", "glyph_lt", "LT"},
    {"rt", "glyph_rt", "RT"},
    {"start", "", "START"},
    {"back", "", "BACK"},
    {"dpad", "", "✚"},
    {"dpad_up", "", "UP"},
    {"stick_click", "", "LS"},
    {"stick_click", "", "RS"},
};

struct GlyphImage {
  AtlasSlot slot;
  int width = 0;
  int height = 0;
  // Empty for a picture that has failed.
  std::vector<uint8_t> pixels;
};

std::filesystem::path g_glyph_dir;
std::array<std::map<std::string, GlyphImage, std::less<>>, kStyles.size()> g_glyphs;

GlyphImage& PictureFile(Style style, std::string_view name) {
  auto& pictures = g_glyphs[static_cast<size_t>(style)];
  if (const auto found = pictures.find(name); found != pictures.end()) return found->second;

  GlyphImage& image = pictures[std::string(name)];
  const std::string_view folder = kStyles[static_cast<size_t>(style)].folder;
  if (folder.empty()) return image;
  if (const auto bytes = qor::ReadFile(g_glyph_dir / folder / (std::string(name) + ".png"))) {
    image.pixels =
        qor::ui::DecodeImageRGBA(bytes->data(), bytes->size(), image.width, image.height);
  }
  return image;
}

// Each of the next three gives its width, and only measures without a draw list.

// 0 when there is no such file.
float Picture(ImDrawList* draw, Style style, std::string_view name, ImVec2 position, float height) {
  GlyphImage& image = PictureFile(style, name);
  if (image.pixels.empty()) return 0;
  const auto placed = PlacePixels(image.slot, image.width, image.height, image.pixels);
  if (!placed) {
    image = {};
    return 0;
  }
  const float width = image.width * height / image.height;
  const Rect box = Rect::Sized({position.x, position.y - height / 2}, {width, height});
  if (draw) AtlasQuad(draw, box, placed->uv0, placed->uv1, kWhite);
  return width;
}

float Cap(ImDrawList* draw, std::string_view label, ImVec2 position, float h) {
  ImFont* font = GetFonts()->bold;
  const float width = TextWidth(font, 0.5f * h, label) + 0.5f * h;
  if (!draw) return width;
  Fill(draw, {position - ImVec2(0, 0.36f * h), position + ImVec2(width, 0.36f * h)},
       IM_COL32(233, 229, 218, 255), 0.16f * h);
  Text(draw, font, 0.5f * h, position + ImVec2(0.25f, -0.31f) * h, kPlate, label);
  return width;
}

float FaceButton(ImDrawList* draw, Button button, ImVec2 position, float h) {
  if (!draw) return h;
  const ButtonInfo& info = kButtons[static_cast<size_t>(button)];
  ImFont* font = GetFonts()->bold;
  const ImVec2 centre = position + ImVec2(h / 2, 0);
  const float size = 0.62f * h;
  draw->AddCircleFilled(centre, h / 2, info.face_colour, 24);
  Text(draw, font, size, centre - ImVec2(TextWidth(font, size, info.label) / 2, 0.62f * size),
       button == Button::Y ? IM_COL32(26, 26, 26, 255) : kWhite, info.label);
  return h;
}

}  // namespace

Style StyleFor(std::string_view setting, bool keyboard_forced) {
  if (keyboard_forced) return Style::Keyboard;
  if (setting == "ps2") return Style::PlayStation3;
  for (std::string_view wanted : {setting, PadFamily()}) {
    for (size_t i = 0; i < kStyles.size(); ++i) {
      if (kStyles[i].setting == wanted) return static_cast<Style>(i);
    }
  }
  return Style::XboxSeries;
}

std::string_view StyleName(Style style) {
  const auto index = static_cast<size_t>(style);
  return index < kStyles.size() ? kStyles[index].name : "";
}

void SetGlyphDir(const std::filesystem::path& folder) {
  g_glyph_dir = folder;
  g_glyphs = {};
}

float Glyph(ImDrawList* draw, Style style, Button button, std::string_view key_label,
            ImVec2 position, float height, bool paint) {
  if (!paint) draw = nullptr;
  if (style == Style::Keyboard || button == Button::Key) {
    const std::string_view label = key_label.empty() ? "?" : key_label;
    const float width = Picture(draw, Style::Keyboard, label, position, height);
    return width > 0 ? width : Cap(draw, label, position, height);
  }

  const ButtonInfo& info = kButtons[static_cast<size_t>(button)];
  if ((style == Style::Xbox360 || style == Style::XboxSeries) && !info.art.empty()) {
    const float width = ArtAt(draw, info.art, position, height, kWhite, draw != nullptr);
    if (width > 0) return width;
  }
  if (const float width = Picture(draw, style, info.picture, position, height); width > 0) {
    return width;
  }
  if (info.face_colour != 0) return FaceButton(draw, button, position, height);
  const bool view = button == Button::Back && style == Style::XboxSeries;
  return Cap(draw, view ? "VIEW" : info.label, position, height);
}

StripHit PromptStrip(ImDrawList* draw, ImVec2 position, float s, Style style, Button button,
                     std::string_view key_label, std::string_view text, float text_size,
                     bool highlighted, bool paint) {
  ImFont* font = GetFonts()->plain;
  const float size = text_size * s, glyph_height = 1.33f * size, height = 1.2f * size + 18 * s;
  const ImVec2 glyph_at = position + ImVec2(10 * s, height / 2);
  const float text_x =
      glyph_at.x + Glyph(nullptr, style, button, key_label, glyph_at, glyph_height) + 9 * s;
  const Rect plate{position,
                   {text_x + SpacedWidth(font, size, text, s) + 16 * s, position.y + height}};
  const StripHit hit{plate, plate.Hovered(), plate.Clicked()};
  if (!paint) return hit;

  Fill(draw, plate, highlighted ? kGreen : hit.hovered ? kPlateHovered : kPlate);
  Glyph(draw, style, button, key_label, glyph_at, glyph_height);
  Spaced(draw, font, size, {text_x, position.y + (height - 1.45f * size) / 2},
         highlighted ? kWhite : kChalk, text, s);
  return hit;
}

}  // namespace varnok::kit
