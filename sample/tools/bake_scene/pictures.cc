#include "sample/tools/bake_scene/pictures.h"

#include <stb/stb_truetype.h>

#include "sample/maths/noise.h"
#include "varnok/input/hud/atlas_table.h"

namespace sample {
namespace {

// `paint` takes coordinates from 0 to 1.
Image PaintSquare(uint32_t size, auto paint) {
  return Image::Paint(size, size, [&](uint32_t x, uint32_t y) {
    return paint((x + 0.5f) / size, (y + 0.5f) / size);
  });
}

// Fits its own edges, with `count` features across.
float TilingNoise(float u, float v, uint32_t count, int layers) {
  return LayeredNoise(u * count, v * count, layers, count);
}

}  // namespace

Image PaintGrain() {
  return PaintSquare(512, [](float u, float v) {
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
    constexpr float kStep = 1.0f / 256;
    const float here = TilingNoise(u, v, 8, 3);
    const auto slope = [here](float there) { return 12 * (there - here); };
    return Vec4{slope(TilingNoise(u + kStep, v, 8, 3)), slope(TilingNoise(u, v + kStep, 8, 3))};
  });
}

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
    const float outside = Min(Max(across - 0.026f, Abs(along - 0.24f) - 0.09f), along - 0.026f);
    const float white = SmoothStep(0.008f, 0, outside);
    return Vec4{white, white, white, Max(white, 0.4f * SmoothStep(0.03f, 0, outside))};
  });
}

Image PaintHalo() {
  return PaintSquare(64, [](float u, float v) {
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

Image PaintPrompts() {
  constexpr uint32_t kWidth = 256, kHeight = 128;
  return Image::Paint(kWidth, kHeight, [](uint32_t x, uint32_t y) {
    for (const varnok::AtlasButton& button : varnok::kMenuCommonButtons) {
      const float u = (x + 0.5f - button.x) / button.width - 0.5f;
      const float v = (y + 0.5f - button.y) / button.height - 0.5f;
      if (Abs(u) >= 0.5f || Abs(v) >= 0.5f) continue;
      // A rounded square with a pale rim and a darker face.
      const float edge = Length({Max(Abs(u) - 0.22f, 0.0f), Max(Abs(v) - 0.22f, 0.0f), 0}) - 0.24f;
      const float cover = SmoothStep(0.03f, -0.03f, edge);
      const Vec3 face = edge > -0.07f ? Rgb(0xD8DEE6) : Rgb(0x46505C);
      return Vec4{face.z, face.y, face.x, cover};
    }
    return Vec4{};
  });
}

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
    const auto is_inside = [](uint32_t at) { return at % kCell - kMargin < kCell - 2 * kMargin; };
    const bool is_last = y / kCell * kFontColumns + x / kCell == kGlyphCount - 1;
    return Vec4{is_last && is_inside(x) && is_inside(y) ? 1 : coverage[y * kWidth + x] / 255.0f};
  });
}

}  // namespace sample
