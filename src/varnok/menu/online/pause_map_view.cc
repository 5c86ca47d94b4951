/*
 * Turns world positions into the card's axes and back, and chooses which part of the world the
 * card shows. FitMapView sets a centre and a half height in turned units; Corners and OnPicture
 * both work from these, so the minimap and the markers on it line up. ToMap and ToWorld must stay
 * exact inverses, or the picture would slide away from the markers.
 */
#include "varnok/menu/online/pause_map_view.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace varnok::menu {
namespace {

// The cosine and sine of 27 degrees.
constexpr float kCos = 0.8910065f;
constexpr float kSin = 0.45399052f;

constexpr float kWholeBattleMargin = 130;
constexpr float kIslandMargin = 120;
constexpr float kLeastHalfHeight = 220;
constexpr float kMostHalfHeight = 1024;
// The view shrinks until its corners lie on the picture, but not below this.
constexpr float kShrinkFloor = 150;
constexpr float kShrinkStep = 0.97f;
constexpr int kShrinkSteps = 60;
constexpr float kWorldLimit = 1022;

bool InView(const CapturePoint& point, bool whole_battle) {
  return whole_battle || point.letter >= 0;
}

bool CornersOnPicture(const MapView& view) {
  return std::ranges::all_of(view.Corners(), [](ImVec2 corner) {
    const ImVec2 world = ToWorld(corner);
    return std::abs(world.x) <= kWorldLimit && std::abs(world.y) <= kWorldLimit;
  });
}

}  // namespace

// World (100, 0) becomes about (89.1, -45.4), and ToWorld turns that back.
ImVec2 ToMap(float x, float z) { return {x * kCos + z * kSin, z * kCos - x * kSin}; }

ImVec2 ToWorld(ImVec2 map) { return {map.x * kCos - map.y * kSin, map.x * kSin + map.y * kCos}; }

std::array<ImVec2, 4> MapView::Corners() const {
  const float w = half_width(), h = half_height;
  return {{centre + ImVec2(-w, -h), centre + ImVec2(w, -h), centre + ImVec2(w, h),
           centre + ImVec2(-w, h)}};
}

ImVec2 MapView::OnPicture(const kit::Rect& area, ImVec2 map) const {
  const float pixels_per_unit = area.height() / (2 * half_height);
  return area.min + (map - centre + ImVec2(half_width(), half_height)) * pixels_per_unit;
}

MapView FitMapView(std::span<const CapturePoint> points, bool whole_battle_chosen) {
  const auto lettered =
      std::ranges::count_if(points, [](const CapturePoint& p) { return p.letter >= 0; });
  const auto unlettered = static_cast<std::ptrdiff_t>(points.size()) - lettered;
  MapView view{.whole_battle = lettered < 2 || whole_battle_chosen,
               .toggle_offered = lettered >= 2 && unlettered >= 1};

  constexpr float kInf = std::numeric_limits<float>::infinity();
  ImVec2 low(kInf, kInf), high(-kInf, -kInf);
  for (const CapturePoint& point : points) {
    if (!InView(point, view.whole_battle)) continue;
    const ImVec2 map = ToMap(point.x, point.z);
    low = {std::min(low.x, map.x), std::min(low.y, map.y)};
    high = {std::max(high.x, map.x), std::max(high.y, map.y)};
  }
  // With no points the bounds are still infinite; the view then centres on the world's origin.
  if (low.x > high.x) low = high = {0, 0};

  const ImVec2 size = high - low;
  view.centre = (low + high) / 2;
  const float margin = view.whole_battle ? kWholeBattleMargin : kIslandMargin;
  // The wider need wins: on the island, points spread over 400 by 150 need max(150, 300) / 2 + 120
  // = 270. A lone point gets the least, 220.
  view.half_height = std::clamp(std::max(size.y, size.x / kMapAspect) / 2 + margin,
                                kLeastHalfHeight, kMostHalfHeight);
  // The centre stays put while the view shrinks, so outer points can fall outside it.
  for (int step = 0; step < kShrinkSteps; ++step) {
    if (CornersOnPicture(view) || view.half_height <= kShrinkFloor) break;
    view.half_height *= kShrinkStep;
  }
  return view;
}

// Both axes run against the picture's: world (512, 0) gives (0.25, 0.5). The half texel keeps
// filtering from blending in neighbours in the shared atlas.
ImVec2 MinimapUv(ImVec2 world, ImVec2 picture_size) {
  const ImVec2 half_texel(0.5f / picture_size.x, 0.5f / picture_size.y);
  const ImVec2 uv(0.5f - world.x / (2 * kWorldHalf), 0.5f - world.y / (2 * kWorldHalf));
  return {std::clamp(uv.x, half_texel.x, 1 - half_texel.x),
          std::clamp(uv.y, half_texel.y, 1 - half_texel.y)};
}

}  // namespace varnok::menu
