#pragma once

#include <algorithm>
#include <cstdint>

namespace varnok::art {

// The two pixels of a row or a column that a stretched pixel lies between.
struct Tap {
  // For pixel `index` of `count` that cover the source's pixels from `begin` up to `end`.
  Tap(int index, int count, int begin, int end) {
    const float position = (index + 0.5f) * (end - begin) / count + begin - 0.5f;
    const float inside = std::clamp<float>(position, begin, end - 1);
    first = static_cast<int>(inside);
    second = std::min(first + 1, end - 1);
    share = inside - first;
  }

  float Mix(float at_first, float at_second) const {
    return at_first * (1 - share) + at_second * share;
  }

  int first;
  int second;
  // Of the second.
  float share;
};

// `value` takes a column and a row.
template <typename Value>
float SampleBilinear(const Tap& x, const Tap& y, Value value) {
  return y.Mix(x.Mix(value(x.first, y.first), value(x.second, y.first)),
               x.Mix(value(x.first, y.second), value(x.second, y.second)));
}

inline uint8_t RoundToByte(float value) { return std::clamp(value + 0.5f, 0.0f, 255.0f); }

}  // namespace varnok::art
