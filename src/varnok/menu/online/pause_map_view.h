// The arithmetic of the pause page's map: the game's world turned by 27 degrees onto the card, the
// part of it that the card shows, and where the minimap picture lies under it. Nothing here draws.
#pragma once

#include <imgui.h>

#include <array>
#include <span>

#include "varnok/input/map/capture_points.h"
#include "varnok/kit/rect.h"

namespace varnok::menu {

// The minimap picture covers the world from -kWorldHalf to kWorldHalf on both ground axes.
inline constexpr float kWorldHalf = 1024;
inline constexpr float kMapAspect = 4.0f / 3.0f;

// World x and z into the card's u and v.
ImVec2 ToMap(float x, float z);
// The card's u and v back into world x and z.
ImVec2 ToWorld(ImVec2 map);
// A heading turned the same way as positions.
inline ImVec2 TurnHeading(float x, float z) { return ToMap(x, z); }

struct MapView {
  // The island: only the lettered points. The whole battle: all of them.
  bool whole_battle = false;
  // Both views hold something that the other does not.
  bool toggle_offered = false;
  // In map units.
  ImVec2 centre{0, 0};
  float half_height = 220;

  float half_width() const { return kMapAspect * half_height; }
  // In map units: top left, top right, bottom right, bottom left.
  std::array<ImVec2, 4> Corners() const;
  // A map position on a picture area of this view's shape.
  ImVec2 OnPicture(const kit::Rect& area, ImVec2 map) const;
};

// Chooses and fits the view; `whole_battle_chosen` is the player's toggle.
MapView FitMapView(std::span<const CapturePoint> points, bool whole_battle_chosen);

// The minimap's texture coordinate of a world position, kept half a texel inside a picture of that
// size.
ImVec2 MinimapUv(ImVec2 world, ImVec2 picture_size);

}  // namespace varnok::menu
