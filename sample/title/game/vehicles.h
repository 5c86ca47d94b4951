// The vehicle and the plane.
#pragma once

#include "sample/title/game/concepts.h"

namespace sample {

struct Craft {
  Vec3 position;
  float heading = 0;
  float speed = 0;
  Transform pose;
};

void ResetVehicles();
// `concepts` steer the craft that `seat` is in.
void TickVehicles(Seat seat, const Concepts& concepts);
void DescribeVehicles(World& world);

// For any seat but that on foot.
const Craft& CraftOf(Seat seat);
Transform EyeOf(Seat seat);

// True once when the plane has hit the ground too hard, or the sea. A new one stands ready then.
bool TakePlaneCrash();

}  // namespace sample
