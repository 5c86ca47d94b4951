// The game's deploy screen in its 1280 x 720 stage: where its kit cards, buttons and map lie, and
// what a click on each asks of it. The overlay's thread; each click takes the deploy mutex.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "varnok/input/map/capture_points.h"

namespace varnok {

struct StagePoint {
  float x = 0;
  float y = 0;
};

struct DeployButton {
  std::string_view label;
  uint16_t buttons;
  std::span<const StagePoint> corners;
};

inline constexpr float kStageWidth = 1280;
inline constexpr float kStageHeight = 720;
inline constexpr std::array<int, 3> kKitOfCard{1, 0, 2};

std::span<const DeployButton> DeployButtons();
std::optional<int> KitCardAt(StagePoint point);
bool InMap(StagePoint point);
// Even-odd.
bool InPolygon(std::span<const StagePoint> corners, StagePoint point);
// Where a capture point lies on the screen's map.
StagePoint MapPlace(const CapturePoint& point);
// The nearest point on the map less than 30 units away.
std::optional<size_t> PointNear(StagePoint mouse, const std::vector<CapturePoint>& points);

void ClickKitCard(int card);
void ClickButton(const DeployButton& button);
// The screen's prompt names Enter beside the button that enters the battle, so the key presses it.
void PressEnterKey();
void ClickMap(StagePoint mouse, const std::vector<CapturePoint>& points);

}  // namespace varnok
