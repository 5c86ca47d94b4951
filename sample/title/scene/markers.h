// Where the HUD's markers of things in the world lie on the 1280 x 720 screen.
#pragma once

#include "sample/title/scene/scene.h"

namespace sample {

struct ScreenPoint {
  float x = 0, y = 0;
};

// Of a flag's marker at `at`: kept inside the screen while it is ahead, and empty behind the eye.
bool PlaceFlagMarker(const Camera& camera, Vec3 at, ScreenPoint& point);
// Of the marker over a vehicle whose origin is at `base`; false unless it is on the screen.
bool PlaceVehicleMarker(const Camera& camera, Vec3 base, ScreenPoint& point);

}  // namespace sample
