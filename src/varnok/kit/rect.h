/*
 * Gives the front end a rectangle held as two corners, with helpers that derive new ones from it,
 * test the mouse against it and draw it filled or outlined.
 */
#pragma once

#include <imgui.h>

namespace varnok::kit {

// A rectangle in screen pixels.
struct Rect {
  static Rect Sized(ImVec2 min, ImVec2 size) { return {min, min + size}; }

  float width() const { return max.x - min.x; }
  float height() const { return max.y - min.y; }
  ImVec2 centre() const { return (min + max) / 2; }
  Rect Moved(ImVec2 by) const { return {min + by, max + by}; }
  // Takes `by` off all four sides, so the width shrinks by twice as much: 10 wide inset by 3
  // leaves 4, and by 6 leaves -2, with the corners crossed.
  Rect Inset(float by) const { return {min + ImVec2(by, by), max - ImVec2(by, by)}; }

  // Within the window's clip rectangle.
  bool Hovered() const { return ImGui::IsMouseHoveringRect(min, max); }
  // With the left button, in this frame.
  bool Clicked() const { return Hovered() && ImGui::IsMouseClicked(ImGuiMouseButton_Left); }

  ImVec2 min;
  ImVec2 max;
};

inline void Fill(ImDrawList* draw, const Rect& rect, ImU32 colour, float rounding = 0) {
  draw->AddRectFilled(rect.min, rect.max, colour, rounding);
}

inline void Outline(ImDrawList* draw, const Rect& rect, ImU32 colour, float thickness = 1) {
  draw->AddRect(rect.min, rect.max, colour, 0, ImDrawFlags_None, thickness);
}

}  // namespace varnok::kit
