#pragma once

#include <cstdint>
#include <vector>

#include "sample/maths/maths.h"

namespace sample {

// Red, green, blue and alpha from 0 to 1, top row first.
struct Image {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<Vec4> texels;

  // `paint` gives the texel at (x, y).
  template <typename Painter>
  static Image Paint(uint32_t width, uint32_t height, Painter paint) {
    Image image{width, height, {}};
    image.texels.reserve(width * height);
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < width; ++x) image.texels.push_back(paint(x, y));
    }
    return image;
  }

  // The edges go on for ever.
  Vec4 At(uint32_t x, uint32_t y) const {
    return texels[Min(y, height - 1) * width + Min(x, width - 1)];
  }

  Image Halved() const {
    return Paint(Max(width / 2, 1u), Max(height / 2, 1u), [this](uint32_t x, uint32_t y) {
      const Vec4 top = At(2 * x, 2 * y) + At(2 * x + 1, 2 * y);
      return (top + At(2 * x, 2 * y + 1) + At(2 * x + 1, 2 * y + 1)) * 0.25f;
    });
  }
};

// Red in the lowest byte.
constexpr uint32_t PackColor(Vec4 color) {
  const auto byte = [](float value) { return static_cast<uint32_t>(255 * Saturate(value) + 0.5f); };
  return byte(color.x) | byte(color.y) << 8 | byte(color.z) << 16 | byte(color.w) << 24;
}

}  // namespace sample
