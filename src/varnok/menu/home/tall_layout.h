// The controls and credits pages lay themselves out on the display's height, not on the stage.
#pragma once

#include <imgui.h>

#include <string_view>

namespace varnok::menu {

struct TallLayout {
  explicit TallLayout(ImVec2 size) : display(size), k(size.y / 1080), left(0.05f * size.x) {}

  ImVec2 display;
  // Pixels for each unit of a 1080 lines high display.
  float k;
  float left;
};

// The page's title in large letters, its top at `top` units.
void TallTitle(ImDrawList* draw, const TallLayout& at, float top, std::string_view title);

}  // namespace varnok::menu
