/*
 * Rasterizes single characters of a font through stb_truetype, with the scale chosen so that a
 * capital H comes out at the wanted height.
 */
#include "sample/tools/bake_files/typeface.h"

#include "qor/base/file.h"

namespace sample {

std::unique_ptr<Typeface> Typeface::Load(const std::filesystem::path& path) {
  auto face = std::make_unique<Typeface>();
  face->file_ = qor::ReadFile(path).value_or(Bytes());
  // stb_truetype keeps pointing into the file's bytes, so file_ must stay unchanged for as long as
  // font_ is in use.
  if (face->file_.empty() || !stbtt_InitFont(&face->font_, face->file_.data(), 0)) return nullptr;
  stbtt_GetCodepointBox(&face->font_, 'H', nullptr, nullptr, nullptr, &face->capital_height_);
  return face;
}

Typeface::Glyph Typeface::Render(char code, float size, float squeeze) const {
  // With an H of 1400 font units, a size of 28 gives a scale of 0.02; the squeeze alters the
  // horizontal scale alone.
  const float scale_y = size / capital_height_, scale_x = scale_y * squeeze;
  int advance, left, top, right, bottom;
  stbtt_GetCodepointHMetrics(&font_, code, &advance, nullptr);
  stbtt_GetCodepointBitmapBox(&font_, code, scale_x, scale_y, &left, &top, &right, &bottom);
  const int width = right - left, height = bottom - top;
  Bytes coverage(width * height);
  stbtt_MakeCodepointBitmap(&font_, coverage.data(), width, height, width, scale_x, scale_y, code);
  const auto texel = [&](uint32_t x, uint32_t y) {
    return Vec4{1, 1, 1, coverage[y * width + x] / 255.0f};
  };
  return {Image::Paint(width, height, texel), left, top, advance * scale_x};
}

float Typeface::Kerning(char first, char second, float size) const {
  return stbtt_GetCodepointKernAdvance(&font_, first, second) * size / capital_height_;
}

}  // namespace sample
