// The pad as the player set it up, edited at each of the game's pad reads before the game sees
// it. The thread that reads the pad.
#pragma once

#include "qor/kernel/abi/devices.h"

namespace varnok {

// While `idle` the pad is not the player's to play with and stays as it was read. `seated`: the
// local soldier sits in a vehicle seat.
void ApplyControllerSettings(qor::kernel::Gamepad& pad, bool idle, bool seated);

// The right stick's gain in a driver's or gunner's seat, for the camera hook; 0 elsewhere.
double VehicleCameraGain();

}  // namespace varnok
