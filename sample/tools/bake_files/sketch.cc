/*
 * Rasterises shapes and letters with soft edges and packs finished images into atlases. A shape
 * gives Fill a distance function; Fill turns distance into coverage and passes it to Blend, where
 * colours mix. Text blends the coverage of its glyphs the same way, while Paste copies texels
 * outright. Calls take effect in order, later ones over earlier ones, and return the sketch so
 * that they chain.
 */
#include "sample/tools/bake_files/sketch.h"

#include <bit>
#include <cmath>

#include "qor/base/bits.h"

namespace sample {
namespace {

float Distance(Point a, Point b) { return Length({a.x - b.x, a.y - b.y, 0}); }

}  // namespace

Sketch::Sketch(uint32_t width, uint32_t height, Vec3 color)
    : image_{width, height, std::vector(width * height, Extend(color, 0))} {}

// A negative coordinate wraps to a large unsigned value and is dropped, so shapes may cross the
// edges. The new colour's share is alpha over the new total: 0.5 over a texel of alpha 0.5 gives a
// total of 0.75 and a share of 2/3, while on an empty texel the share is 1.
void Sketch::Blend(uint32_t x, uint32_t y, Vec3 color, float alpha) {
  if (alpha <= 0 || x >= image_.width || y >= image_.height) return;
  Vec4& texel = image_.texels[y * image_.width + x];
  const float total = Mix(texel.w, 1.0f, alpha);
  texel = Extend(Mix(Vec3{texel.x, texel.y, texel.z}, color, alpha / total), total);
}

template <typename DistanceOf>
Sketch& Sketch::Fill(Point top_left, Point bottom_right, Vec3 color, DistanceOf distance) {
  for (int y = Floor(top_left.y); y <= bottom_right.y; ++y) {
    for (int x = Floor(top_left.x); x <= bottom_right.x; ++x) {
      // Measured at the texel's centre: coverage is 0.5 on the outline, full from half a texel
      // inside and none from half a texel outside.
      Blend(x, y, color, Saturate(0.5f - distance(Point{x + 0.5f, y + 0.5f})));
    }
  }
  return *this;
}

Sketch& Sketch::Stroke(Point from, Point to, float from_radius, float to_radius, Vec3 color) {
  const float reach = Max(from_radius, to_radius);
  const Vec3 along{to.x - from.x, to.y - from.y, 0};
  const auto distance = [&](Point p) {
    const Vec3 offset{p.x - from.x, p.y - from.y, 0};
    // A disc is a stroke of no length; the tiny divisor then gives a share of 0, and so the first
    // radius, instead of 0 / 0.
    const float share = Saturate(Dot(offset, along) / Max(Dot(along, along), 1e-6f));
    return Length(offset - along * share) - Mix(from_radius, to_radius, share);
  };
  return Fill({Min(from.x, to.x) - reach, Min(from.y, to.y) - reach},
              {Max(from.x, to.x) + reach, Max(from.y, to.y) + reach}, color, distance);
}

Sketch& Sketch::Ring(Point centre, float radius, float thickness, Vec3 color) {
  const float reach = radius + thickness;
  return Fill({centre.x - reach, centre.y - reach}, {centre.x + reach, centre.y + reach}, color,
              [&](Point p) { return Abs(Distance(p, centre) - radius) - thickness / 2; });
}

Sketch& Sketch::Box(Point top_left, Point bottom_right, float corner_radius, Vec3 color) {
  // With a radius of 0 the inside would measure 0 and get half coverage; 0.5 makes that -0.5,
  // which is full.
  const float radius = Max(corner_radius, 0.5f);
  return Fill(top_left, bottom_right, color, [&](Point p) {
    const Point nearest{Clamp(p.x, top_left.x + radius, bottom_right.x - radius),
                        Clamp(p.y, top_left.y + radius, bottom_right.y - radius)};
    return Distance(p, nearest) - radius;
  });
}

Sketch& Sketch::Text(const Typeface& face, std::string_view text, Point centre, float size,
                     Vec3 color) {
  std::vector<Typeface::Glyph> glyphs;
  // The baseline lies half the size below the centre, as `size` is the height of a capital. The
  // loop below then moves the start left by half of each advance, which centres the line.
  Point pen{centre.x, centre.y + size / 2};
  for (const char code : text) pen.x -= glyphs.emplace_back(face.Render(code, size)).advance / 2;
  for (const auto& [image, left, top, advance] : glyphs) {
    for (size_t i = 0; i < image.texels.size(); ++i) {
      Blend(std::lround(pen.x) + left + i % image.width, std::lround(pen.y) + top + i / image.width,
            color, image.texels[i].w);
    }
    pen.x += advance;
  }
  return *this;
}

// Alpha is copied too and nothing is clipped, so the image must fit at that place.
Sketch& Sketch::Paste(const Image& image, uint32_t left, uint32_t top) {
  for (size_t i = 0; i < image.texels.size(); ++i) {
    image_.texels[(top + i / image.width) * image_.width + left + i % image.width] =
        image.texels[i];
  }
  return *this;
}

Atlas::Atlas(std::span<const Image> images, uint32_t width, uint32_t first_column) {
  // A block of a compressed format, so that no two images share one.
  constexpr uint32_t kGap = 4;
  // Starting at the right edge sends the first image that has any width to a new row, whose top is
  // 4 and not 0.
  uint32_t x = width, top = 0, bottom = 0;
  for (const Image& next : images) {
    if (x + next.width > width) {
      x = first_column;
      top = qor::AlignUp(bottom + kGap, kGap);
    }
    places.push_back({static_cast<float>(x), static_cast<float>(top)});
    x = qor::AlignUp(x + next.width + kGap, kGap);
    bottom = Max(bottom, top + next.height);
  }
  Sketch sheet(width, std::bit_ceil(bottom));
  for (size_t i = 0; i < images.size(); ++i) sheet.Paste(images[i], places[i].x, places[i].y);
  image = sheet.image();
}

}  // namespace sample
