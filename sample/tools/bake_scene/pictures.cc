/*
 * Paints the fixed textures and the HUD atlases, each as a function from texel to colour. The
 * square pictures go through PaintSquare, which turns texels into shares of the picture, and the
 * noisy ones take TilingNoise so that they repeat without a seam. The pictures with words first
 * rasterise glyphs into byte coverage with stb_truetype, then read that coverage back while
 * painting. Nothing is kept between calls.
 */
#include "sample/tools/bake_scene/pictures.h"

#include <stb/stb_truetype.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "sample/maths/noise.h"
#include "varnok/input/hud/atlas_table.h"

namespace sample {
namespace {

// `paint` takes coordinates from 0 to 1.
Image PaintSquare(uint32_t size, auto paint) {
  return Image::Paint(size, size, [&](uint32_t x, uint32_t y) {
    // Texel centres are sampled, so a 64-wide picture runs from 0.0078 to 0.9922 and is symmetric
    // about 0.5.
    return paint((x + 0.5f) / size, (y + 0.5f) / size);
  });
}

// Fits its own edges, with `count` features across.
float TilingNoise(float u, float v, uint32_t count, int layers) {
  // The count goes in twice, as scale and as period, and the two must agree for the edges to meet.
  return LayeredNoise(u * count, v * count, layers, count);
}

}  // namespace

Image PaintGrain() {
  return PaintSquare(512, [](float u, float v) {
    // Each channel is its own pattern around 0.5. Swapping u and v for pebbles and earth keeps
    // them from following the blades.
    const float blades = 0.42f * TilingNoise(u, v, 128, 2) + 0.18f * TilingNoise(u, v, 16, 3);
    const float pebbles = SmoothStep(0.5f, 0.7f, TilingNoise(v, u, 64, 2));
    const float earth = 0.2f * TilingNoise(v, u, 256, 1) + 0.16f * TilingNoise(v, u, 8, 4);
    const float plaster = 0.07f * TilingNoise(u, v, 4, 6);
    return Vec4{0.5f + blades, 0.5f + earth + 0.25f * pebbles, 0.5f + plaster, 1};
  });
}

Image PaintClouds() {
  return PaintSquare(512,
                     [](float u, float v) { return Vec4{0.5f + 0.6f * TilingNoise(u, v, 8, 6)}; });
}

Image PaintWaves() {
  return PaintSquare(256, [](float u, float v) {
    // One texel of the 256 across, so the two must change together. In the last column u + kStep
    // passes 1, which works because the noise repeats.
    constexpr float kStep = 1.0f / 256;
    const float here = TilingNoise(u, v, 8, 3);
    const auto slope = [here](float there) { return 12 * (there - here); };
    return Vec4{slope(TilingNoise(u + kStep, v, 8, 3)), slope(TilingNoise(u, v + kStep, 8, 3))};
  });
}

// Rounds to a code from -127 to 127, wraps negatives into the upper half of a byte, and divides by
// 255 so that storing the texel as an unsigned byte gives the code back. For -1, Floor(-126.5) is
// -127, and & 255 makes it 129.
Image ToSignedBytes(const Image& image) {
  const auto code = [](float value) {
    return (Floor(127 * Clamp(value, -1.0f, 1.0f) + 0.5f) & 255) / 255.0f;
  };
  return Image::Paint(image.width, image.height, [&](uint32_t x, uint32_t y) {
    const Vec4 texel = image.At(x, y);
    return Vec4{code(texel.x), code(texel.y), code(texel.z), code(texel.w)};
  });
}

Image PaintCrosshair() {
  return PaintSquare(256, [](float u, float v) {
    const float along = Max(Abs(u - 0.5f), Abs(v - 0.5f));
    const float across = Min(Abs(u - 0.5f), Abs(v - 0.5f));
    // The distance outside the shape, negative within. The larger and smaller offsets fold four
    // arms into one, which runs from 0.15 to 0.33 and 0.026 to each side; the outer Min adds a
    // square dot in the centre.
    const float outside = Min(Max(across - 0.026f, Abs(along - 0.24f) - 0.09f), along - 0.026f);
    const float white = SmoothStep(0.008f, 0, outside);
    // Alpha reaches further out than the white, which leaves a faint dark border around the
    // crosshair.
    return Vec4{white, white, white, Max(white, 0.4f * SmoothStep(0.03f, 0, outside))};
  });
}

Image PaintHalo() {
  return PaintSquare(64, [](float u, float v) {
    // 1 at the centre and 0 from half a picture away, so the corners stay black. Cubing tightens
    // the glow: halfway out it is 0.125.
    const float nearness = Saturate(1 - 2 * Length({u - 0.5f, v - 0.5f, 0}));
    return Vec4{nearness * nearness * nearness};
  });
}

Image PaintLattice() {
  return PaintSquare(64, [](float u, float v) {
    const bool is_hole = Abs(u - 0.5f) < 0.25f && Abs(v - 0.5f) < 0.25f;
    return Vec4{0, 1, 0, is_hole ? 0.0f : 1.0f};
  });
}

namespace {

struct Label {
  std::string_view button;
  std::string_view text;
};

constexpr Label kLabels[] = {{"a", "A"},      {"b", "B"},     {"x", "X"},   {"y", "Y"},
                             {"start", "ST"}, {"back", "BK"}, {"lt", "LT"}, {"rt", "RT"},
                             {"rs", "RS"},    {"lb", "LB"},   {"rb", "RB"}};

// An unknown button gets an empty text, for which Letter returns blank coverage, so its key is
// still drawn, without a name.
std::string_view LabelOf(std::string_view button) {
  for (const Label& label : kLabels) {
    if (label.button == button) return label.text;
  }
  return {};
}

// The coverage of a line of text centred in a box of that size, `height` pixels high.
std::vector<float> Letter(const stbtt_fontinfo& font, std::string_view text, float height,
                          uint32_t width, uint32_t box_height) {
  const float scale = stbtt_ScaleForPixelHeight(&font, height);
  int ascent = 0, descent = 0;
  stbtt_GetFontVMetrics(&font, &ascent, &descent, nullptr);
  // The whole text is measured first, as centring needs its length before the first glyph is
  // placed.
  float length = 0;
  for (const char c : text) {
    int advance = 0;
    stbtt_GetCodepointHMetrics(&font, c, &advance, nullptr);
    length += advance * scale;
  }
  std::vector<uint8_t> coverage(width * box_height);
  float pen = (width - length) / 2;
  // Capitals sit in the middle: the baseline lies half a cap height below it.
  const int baseline = Floor(box_height / 2.0f + 0.36f * height + 0.5f);
  for (const char c : text) {
    int advance = 0, left = 0, top = 0, right = 0, bottom = 0;
    stbtt_GetCodepointHMetrics(&font, c, &advance, nullptr);
    stbtt_GetCodepointBitmapBox(&font, c, scale, scale, &left, &top, &right, &bottom);
    const int x = Floor(pen + 0.5f) + left, y = baseline + top;
    // stb writes the full glyph box from the given pointer, so a glyph that would cross the border
    // is left out whole; the pen still moves past it.
    if (x >= 0 && y >= 0 && x + (right - left) <= static_cast<int>(width) &&
        y + (bottom - top) <= static_cast<int>(box_height)) {
      stbtt_MakeCodepointBitmap(&font, &coverage[y * width + x], right - left, bottom - top, width,
                                scale, scale, c);
    }
    pen += advance * scale;
  }
  std::vector<float> shares(coverage.size());
  std::ranges::transform(coverage, shares.begin(), [](uint8_t c) { return c / 255.0f; });
  return shares;
}

}  // namespace

std::optional<Image> PaintPrompts(std::span<const uint8_t> font_file) {
  constexpr uint32_t kWidth = 256, kHeight = 128;
  stbtt_fontinfo font;
  if (font_file.empty() || !stbtt_InitFont(&font, font_file.data(), 0)) return std::nullopt;
  // In the order of kMenuCommonButtons, since painting finds a button's letters by the same index.
  std::vector<std::vector<float>> letters;
  for (const varnok::AtlasButton& button : varnok::kMenuCommonButtons) {
    const std::string_view text = LabelOf(button.name);
    const float height = button.height * (text.size() > 1 ? 0.36f : 0.48f);
    letters.push_back(Letter(font, text, height, button.width, button.height));
  }
  return Image::Paint(kWidth, kHeight, [&](uint32_t x, uint32_t y) {
    for (size_t i = 0; i < std::size(varnok::kMenuCommonButtons); ++i) {
      const varnok::AtlasButton& button = varnok::kMenuCommonButtons[i];
      const float u = (x + 0.5f - button.x) / button.width - 0.5f;
      const float v = (y + 0.5f - button.y) / button.height - 0.5f;
      // Besides choosing the button, this keeps the coverage index below within the button's own
      // box.
      if (Abs(u) >= 0.5f || Abs(v) >= 0.5f) continue;
      // A rounded square with a pale rim and a darker face that carries the button's name.
      const float edge = Length({Max(Abs(u) - 0.22f, 0.0f), Max(Abs(v) - 0.22f, 0.0f), 0}) - 0.24f;
      // Along an axis the key's edge lies at 0.22 + 0.24 = 0.46 and the fade ends at 0.49, just
      // before the rectangle does.
      const float cover = SmoothStep(0.03f, -0.03f, edge);
      const Vec3 pale = Rgb(0xD8DEE6);
      const float ink = letters[i][(y - button.y) * button.width + (x - button.x)];
      const Vec3 face = edge > -0.07f ? pale : Mix(Rgb(0x46505C), pale, ink);
      return Vec4{face.z, face.y, face.x, cover};
    }
    return Vec4{};
  });
}

Image PaintIcons() {
  constexpr Vec3 kTeamColors[] = {Rgb(0xF1EBDA), Rgb(0x2F7F8F), Rgb(0xB9533A)};
  constexpr Vec3 kPoleColor = Rgb(0x23282A);
  struct FlagPlace {
    uint32_t x, y, width, height;
    uint32_t team;
  };
  // A small and a large flag for each team. The rectangles must not overlap, because the first one
  // that holds a texel decides it, even as transparent.
  constexpr FlagPlace kFlags[] = {{373, 58, 20, 14, 0}, {352, 136, 20, 14, 1},
                                  {373, 72, 20, 14, 2}, {288, 130, 32, 32, 0},
                                  {328, 32, 32, 32, 1}, {241, 212, 32, 32, 2}};
  // The players' arrow of the map, pointing up.
  constexpr FlagPlace kArrow{277, 66, 24, 24, 0};
  return Image::Paint(512, 256, [&](uint32_t x, uint32_t y) {
    const float px = x + 0.5f, py = y + 0.5f;
    for (const FlagPlace& flag : kFlags) {
      if (x < flag.x || y < flag.y || x >= flag.x + flag.width || y >= flag.y + flag.height) {
        continue;
      }
      // A pole on the left and a cloth with a dark hem, in shares of the picture.
      const float u = (px - flag.x) / flag.width, v = (py - flag.y) / flag.height;
      const bool is_pole = u >= 0.06f && u < 0.16f;
      const float cloth_bottom = flag.width == flag.height ? 0.62f : 0.78f;
      const bool is_cloth = u >= 0.16f && u < 0.96f && v >= 0.06f && v < cloth_bottom;
      const bool is_hem = is_cloth && (u >= 0.9f || v < 0.14f || v >= cloth_bottom - 0.08f);
      if (!is_pole && !is_cloth) return Vec4{};
      const Vec3 color = is_pole || is_hem ? kPoleColor : kTeamColors[flag.team];
      return Vec4{color.z, color.y, color.x, 1};
    }
    if (x >= kArrow.x && y >= kArrow.y && x < kArrow.x + kArrow.width &&
        y < kArrow.y + kArrow.height) {
      const float u = (px - kArrow.x) / kArrow.width - 0.5f, v = (py - kArrow.y) / kArrow.height;
      // The half width grows from 0 at the tip to 0.36 where v = 0.9 cuts the base.
      const float cover = SmoothStep(0.04f, -0.04f, Abs(u) - 0.4f * v);
      return cover > 0 && v < 0.9f ? Vec4{0.85f, 0.92f, 0.95f, cover} : Vec4{};
    }
    return Vec4{};
  });
}

// The number must be below 6, as it indexes the colours directly.
Image PaintSwatch(uint32_t number, uint32_t size) {
  constexpr uint32_t kColors[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF};
  return PaintSquare(size, [&](float, float) { return Extend(Rgb(kColors[number]), 1); });
}

std::optional<Image> PaintFont(std::span<const uint8_t> font_file,
                               std::span<float, kGlyphCount> advances) {
  constexpr int kCell = 64, kWidth = kFontColumns * kCell, kMargin = kFontMargin * kCell;
  stbtt_fontinfo font;
  if (font_file.empty() || !stbtt_InitFont(&font, font_file.data(), 0)) return std::nullopt;
  const float scale = stbtt_ScaleForPixelHeight(&font, kFontLineHeight * kCell);
  int ascent = 0;
  stbtt_GetFontVMetrics(&font, &ascent, nullptr, nullptr);

  std::vector<uint8_t> coverage(kWidth * kFontRows * kCell);
  // Characters run from the space upwards. The last glyph has no character: it is painted below as
  // a solid block, and its advance is left as the caller set it.
  for (uint32_t glyph = 0; glyph + 1 < kGlyphCount; ++glyph) {
    int advance, left, top, right, bottom;
    stbtt_GetCodepointHMetrics(&font, ' ' + glyph, &advance, nullptr);
    stbtt_GetCodepointBitmapBox(&font, ' ' + glyph, scale, scale, &left, &top, &right, &bottom);
    const int x = glyph % kFontColumns * kCell + kMargin + left;
    const int y = glyph / kFontColumns * kCell + kMargin + Floor(ascent * scale) + top;
    stbtt_MakeCodepointBitmap(&font, &coverage[y * kWidth + x], right - left, bottom - top, kWidth,
                              scale, scale, ' ' + glyph);
    advances[glyph] = advance * scale / kCell;
  }
  return Image::Paint(kWidth, kFontRows * kCell, [&](uint32_t x, uint32_t y) {
    // One unsigned comparison checks both sides: before the margin the subtraction wraps to a huge
    // number, which fails too. With a margin of 8, for example, texels 8 to 55 of a cell pass.
    const auto is_inside = [](uint32_t at) { return at % kCell - kMargin < kCell - 2 * kMargin; };
    const bool is_last = y / kCell * kFontColumns + x / kCell == kGlyphCount - 1;
    return Vec4{is_last && is_inside(x) && is_inside(y) ? 1 : coverage[y * kWidth + x] / 255.0f};
  });
}

}  // namespace sample
