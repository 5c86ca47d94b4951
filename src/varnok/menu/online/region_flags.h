// Where a server stands: the regions that the registry names, and their flags, drawn from plain
// shapes into any rectangle. UI thread only, inside an ImGui frame.
#pragma once

#include <imgui.h>

#include <array>
#include <string_view>

namespace varnok {

struct Region {
  // As the registry sends it.
  std::string_view code;
  std::string_view label;
  // The argument of `DrawFlag`.
  std::string_view flag;
};

extern const std::array<Region, 39> kRegions;

// The first region of that code, compared byte by byte; null when none is.
const Region* FindRegion(std::string_view code);

// Any other code than the 37 flags of `kRegions` gets a grey box. Nothing leaves the rectangle but
// its outline, which is drawn on its edge.
void DrawFlag(ImDrawList* draw, std::string_view flag_code, ImVec2 min, ImVec2 max);

namespace flag_detail {

// Places shapes in the units of a flag's rectangle: (0, 0) its top left and (1, 1) its bottom
// right. Radii and thicknesses are in heights of the box, so that round things stay round.
struct Box {
  ImVec2 At(float u, float v) const;
  float Heights(float amount) const { return amount * (max.y - min.y); }

  void Rect(float x0, float y0, float x1, float y1, ImU32 colour) const;
  void Tri(float x0, float y0, float x1, float y1, float x2, float y2, ImU32 colour) const;
  void Quad(const std::array<ImVec2, 4>& points, ImU32 colour) const;
  void Line(float x0, float y0, float x1, float y1, float thickness, ImU32 colour) const;
  void Disc(float u, float v, float radius, ImU32 colour) const;
  // Three bands of equal width, left to right, or of equal height, top to bottom.
  void V3(ImU32 a, ImU32 b, ImU32 c) const;
  void H3(ImU32 a, ImU32 b, ImU32 c) const;
  // A Nordic cross; a border of 0 is none.
  void Cross(ImU32 field, ImU32 cross, ImU32 border) const;
  // The union pattern within that part of the box.
  void Union(float x0, float y0, float x1, float y1) const;

  ImDrawList* draw;
  ImVec2 min;
  ImVec2 max;
};

}  // namespace flag_detail
}  // namespace varnok
