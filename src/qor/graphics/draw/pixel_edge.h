#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace qor::graphics::draw_util {

// The first pixel whose centre is not before a window coordinate, within `low` to `high`: where a
// shape begins if that is its near edge, and where it ends if that is its far edge. NaN gives
// `low`.
inline uint32_t PixelAtEdge(float edge, uint32_t low, uint32_t high) {
  const float pixel = std::ceil(edge - 0.5f);
  if (!(pixel > static_cast<float>(low))) return low;
  return static_cast<uint32_t>(std::min(pixel, static_cast<float>(high)));
}

}  // namespace qor::graphics::draw_util
