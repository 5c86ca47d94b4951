/*
 * Makes the overlay archive: the logo sound, the start-up cards and the bitmap fonts. A font
 * becomes a texture of packed glyphs and a document of their places, metrics and kerning, with the
 * glyph's index tying render, image and place together. The main font is the exception: its
 * document omits "W", and a separately rendered one is pasted at a fixed place in columns that the
 * packing keeps free. AddOverlayArchive picks the typeface for each font and collects the entries
 * into one archive.
 */
#include <fmt/format.h>

#include <cmath>

#include "sample/tools/bake_files/paintings.h"
#include "sample/tools/bake_files/recipes.h"
#include "sample/tools/bake_files/sprites.h"
#include "sample/tools/formats/sound_writer.h"

namespace sample {
namespace {

constexpr uint32_t kCardWidth = 768;
constexpr uint32_t kCardHeight = 432;
constexpr Sound kLogoMusic{.frames = 14486 * 48};

struct Card {
  const char* headline;
  const char* line;
};

// Their print lies at different heights, so that the paper shows on one of them everywhere.
constexpr Card kPaperCards[] = {{"ONE ISLAND", "with a road, a beach and a hill"},
                                {"THREE FLAGS", "to take and to hold"},
                                {"TWO MACHINES", "one to drive and one to fly"},
                                {"NO STORY", "only a place to try things out"}};

void AddCards(const Typefaces& faces, Files& entries) {
  const auto add = [&](std::string_view name, const Sketch& card, ResourceFormat format) {
    entries.push_back(
        {fmt::format("UI/StartupSplash/{}.res", name), WriteTexture(card.image(), format)});
  };
  constexpr float kMiddle = kCardWidth / 2;
  // Zero colour instead of the default cream: under cream letters a cream ground would differ in
  // alpha alone.
  Sketch notice(kCardWidth, kCardHeight, {});
  notice.Text(faces.text, "This is a sample title, not a game.", {kMiddle, 216}, 16, kCream);
  add("EsrbNotice", notice, ResourceFormat::kDxt1);

  const Image paper = PaintPaper(kCardWidth, kCardHeight);
  // `++i` in the name runs after `y` is chosen, so the cards are numbered from 1, and
  // Islands_Splash1 and 3 have their headline at 140, Islands_Splash2 and 4 at 240.
  for (int i = 0; const auto& [headline, line] : kPaperCards) {
    const float y = i % 2 ? 240 : 140;
    Sketch card(paper);
    card.Text(faces.headline, headline, {kMiddle, y}, 52, kInk);
    card.Text(faces.text, line, {kMiddle, y + 52}, 14, kTeal);
    add(fmt::format("Islands_Splash{}", ++i), card, ResourceFormat::kArgb);
  }

  Sketch title(PaintSeascape(kCardWidth, kCardHeight, Hour::kDusk));
  title.Text(faces.headline, "VARNOK", {kMiddle, 330}, 64, kCream);
  title.Text(faces.text, "S A M P L E   T I T L E", {kMiddle, 386}, 12, kGold);
  add("Islands_Splash5", title, ResourceFormat::kArgb);
}

struct Font {
  std::string_view name;
  bool headline;
  // The height of a capital, and the room above it.
  int size;
  int top;
};

constexpr Font kMainFont{"normal_large", false, 33, 10};
constexpr Font kFonts[] = {kMainFont,
                           {"headline_large", true, 36, 8},
                           {"headline_medium", true, 26, 6},
                           {"normal_medium", false, 18, 6},
                           {"list_header", true, 20, 5},
                           {"list_item", false, 16, 5},
                           {"normal_small", false, 14, 4},
                           {"headnumbers", true, 26, 6}};

// As in the game, the main font's document leaves out its "W", which the program knows to be here.
constexpr Point kUnlistedWPlace{1, 37};
// The columns that packing leaves empty at the left of each row. The pasted "W" starts at column 1
// and must end before column 44, or it would overwrite glyphs.
constexpr uint32_t kUnlistedWRoom = 44;

Image WithUnlistedW(const Typeface& face, Image texture) {
  const Image w = face.Render('W', 36, /*squeeze=*/0.85f).image;
  return Sketch(std::move(texture)).Paste(w, kUnlistedWPlace.x, kUnlistedWPlace.y).image();
}

// X and Y step back by the border while the size stays the image's own: a place of (44, 4) is
// listed as (41, 1). `glyph.top` counts down from the baseline, so with the main font's baseline
// at 10 + 33 = 43, a top of -33 gives a YOffset of 10. Adding a half before Floor rounds the
// advance to the nearest whole number.
Instance GlyphInstance(char code, const Typeface::Glyph& glyph, Point place, int baseline) {
  constexpr int kBorder = 3;
  return {"UI.UIFontGlyph",
          {{"Glyph", code},
           {"X", Floor(place.x) - kBorder},
           {"Y", Floor(place.y) - kBorder},
           {"Width", static_cast<int32_t>(glyph.image.width)},
           {"Rows", static_cast<int32_t>(glyph.image.height)},
           {"MinX", glyph.left},
           {"YOffset", baseline + glyph.top},
           {"Advance", Floor(glyph.advance + 0.5f)}}};
}

void AddKerning(const Typeface& face, int size, std::vector<Instance>& instances) {
  for (const char* pair : {"AV", "VA", "AT", "TA", "AY", "YA", "LT", "LY", "To", "Va"}) {
    const int32_t amount = std::lround(face.Kerning(pair[0], pair[1], size));
    instances.push_back(
        {"UI.UIFontGlyphKerning", {{"First", pair[0]}, {"Second", pair[1]}, {"Kerning", amount}}});
  }
}

void AddFont(const Typeface& face, const Font& font, Files& entries) {
  const bool is_main = font.name == kMainFont.name;
  std::vector<Typeface::Glyph> glyphs;
  std::vector<Image> images;
  // Printable ASCII, 95 characters. The last ++code gives 127, which a signed char still holds, so
  // the loop ends.
  for (char code = ' '; code <= '~'; ++code) {
    images.push_back(glyphs.emplace_back(face.Render(code, font.size)).image);
  }
  // Sizes 26, 33 and 36 get the wide sheet, 14 to 20 the narrow one. The free columns are kept in
  // each font's sheet, though the main font alone uses them.
  const Atlas atlas(images, font.size > 20 ? 512 : 256, kUnlistedWRoom);

  std::vector<Instance> instances;
  for (size_t i = 0; i < glyphs.size(); ++i) {
    // "W" has index 87 - 32 = 55. Its ordinary picture stays in the atlas; it is the entry in the
    // document that is left out.
    if (is_main && ' ' + i == 'W') continue;
    instances.push_back(GlyphInstance(' ' + i, glyphs[i], atlas.places[i], font.top + font.size));
  }
  AddKerning(face, font.size, instances);
  const Bytes texture = WriteTexture(is_main ? WithUnlistedW(face, atlas.image) : atlas.image,
                                     ResourceFormat::kAlpha);
  const std::string stem = fmt::format("Output/xenon/Fonts/us/{}", font.name);
  entries.push_back({stem + "_meta.dbx", WriteDocument(instances)});
  entries.push_back({stem + "_texture.res", font.headline ? WithResourcePrefix(texture) : texture});
}

}  // namespace

void AddOverlayArchive(const Typefaces& faces, Files& archives) {
  Files entries{{"Sound/UI/BSFX_UI_Logos_01_Wave.res", WithResourcePrefix(WriteSound(kLogoMusic))}};
  AddCards(faces, entries);
  for (const Font& font : kFonts)
    AddFont(font.headline ? faces.headline : faces.text, font, entries);
  archives.push_back({"build_overlay-00.plbk", WriteArchive(entries)});
}

}  // namespace sample
