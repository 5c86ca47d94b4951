#pragma once

#include <algorithm>
#include <cmath>

namespace varnok {

// The two of `count` texels between which a place lies. Texel centres are at whole numbers.
struct Neighbours {
  Neighbours(float place, int count) {
    const float whole = std::floor(place);
    first = std::clamp(static_cast<int>(whole), 0, count - 1);
    second = std::clamp(static_cast<int>(whole) + 1, 0, count - 1);
    share = place - whole;
  }

  float Mix(float at_first, float at_second) const {
    return (1 - share) * at_first + share * at_second;
  }

  int first;
  int second;
  float share;
};

// `texel` takes a column and a row.
float Bilinear(const Neighbours& x, const Neighbours& y, const auto& texel) {
  return y.Mix(x.Mix(texel(x.first, y.first), texel(x.second, y.first)),
               x.Mix(texel(x.first, y.second), texel(x.second, y.second)));
}

inline uint8_t RoundToByte(float value) {
  return static_cast<uint8_t>(std::clamp(value + 0.5f, 0.0f, 255.0f));
}

}  // namespace varnok
