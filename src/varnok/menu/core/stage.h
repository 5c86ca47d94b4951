#pragma once

#include <imgui.h>

#include <algorithm>

#include "varnok/kit/rect.h"

namespace varnok::menu {

using kit::Rect;

// The 1280 x 720 units on which the pages lay themselves out, centred in the window.
struct Stage {
  static constexpr ImVec2 kSize{1280, 720};

  explicit Stage(ImVec2 display)
      : scale(std::max(std::min(display.x / kSize.x, display.y / kSize.y), 0.1f)),
        origin((display - kSize * scale) / 2) {}

  // Each takes stage units and gives pixels: a point, a distance and a rectangle by its corners.
  ImVec2 At(float x, float y) const { return origin + By(x, y); }
  ImVec2 By(float x, float y) const { return {x * scale, y * scale}; }
  Rect Box(float left, float top, float right, float bottom) const {
    return {At(left, top), At(right, bottom)};
  }

  float scale;
  ImVec2 origin;
};

}  // namespace varnok::menu
