// Grey test pictures of shapes whose true coverage is known.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>

#include "tests/support/gfx/gfx_test.h"

namespace test {

// The brightness at a point.
using Shape = std::function<float(float x, float y)>;
using Grey = Image<float>;

constexpr float kDark = 0.2f, kLight = 0.8f;

// Through (32, 32), rising by `slope` for each pixel to the right.
inline Shape Edge(float slope) {
  return [slope](float x, float y) { return y - 32.3f > slope * (32 - x) ? kLight : kDark; };
}

inline Shape Disc(float centre_x, float centre_y, float radius) {
  return [=](float x, float y) {
    return std::hypot(x - centre_x, y - centre_y) < radius ? kLight : kDark;
  };
}

// With `samples` x `samples` in each pixel, which covers `pixel_size` units of the shape.
inline Grey Render(const Shape& shape, uint32_t width, uint32_t height, int samples = 1,
                   float pixel_size = 1) {
  return Grey(width, height, [&](uint32_t x, uint32_t y) {
    float sum = 0;
    for (int i = 0; i < samples * samples; ++i) {
      sum += shape((x + (i % samples + 0.5f) / samples) * pixel_size,
                   (y + (i / samples + 0.5f) / samples) * pixel_size);
    }
    return sum / (samples * samples);
  });
}

inline gfx::Ref<gfx::Texture> UploadGrey(Gpu& gpu, const Grey& grey,
                                         gfx::Format format = gfx::Format::RGBA16_FLOAT) {
  const Image<Float4> color(grey.width, grey.height, [&](uint32_t x, uint32_t y) {
    return Float4{grey.at(x, y), grey.at(x, y), grey.at(x, y), 0.5f};
  });
  return gpu.UploadFloats(color, format);
}

inline Grey ReadGrey(Gpu& gpu, gfx::Texture* texture) {
  const Image<Float4> color = gpu.ReadFloats(texture);
  return Grey(color.width, color.height, [&](uint32_t x, uint32_t y) { return color.at(x, y)[1]; });
}

// The root of the summed squared differences.
inline double Distance(const Grey& a, const Grey& b) {
  double sum = 0;
  for (size_t i = 0; i < a.texels.size(); ++i) sum += std::pow(a.texels[i] - b.texels.at(i), 2);
  return std::sqrt(sum);
}

// Whether all pixels within `reach` are alike.
inline bool IsFlatAround(const Grey& image, int x, int y, int reach) {
  for (int v = std::max(y - reach, 0); v <= std::min<int>(y + reach, image.height - 1); ++v) {
    for (int u = std::max(x - reach, 0); u <= std::min<int>(x + reach, image.width - 1); ++u) {
      if (image.at(u, v) != image.at(x, y)) return false;
    }
  }
  return true;
}

// The largest change of a pixel that had no edge within `reach`.
inline float ChangeInFlatAreas(const Grey& before, const Grey& after, int reach) {
  float largest = 0;
  for (uint32_t i = 0; i < before.texels.size(); ++i) {
    if (!IsFlatAround(before, i % before.width, i / before.width, reach)) continue;
    largest = std::max(largest, std::abs(after.texels[i] - before.texels[i]));
  }
  return largest;
}

}  // namespace test
