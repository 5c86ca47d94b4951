// The gun on the vehicle's back, turned by the seat's yaw and pitch concepts through turning parts
// as the host's vehicle mouse watches them.
#pragma once

#include "sample/title/game/concepts.h"

namespace sample {

void ResetGun();
// For a tick in the gunner's seat.
void TurnGun(const Concepts& concepts);
// In radians, relative to the vehicle.
float GunYaw();
float GunPitch();

}  // namespace sample
