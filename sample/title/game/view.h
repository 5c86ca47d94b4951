// The camera that a frame is drawn from.
#pragma once

#include "sample/title/game/concepts.h"

namespace sample {

// For a tick in a seat: the vehicle camera moves only then.
void TickVehicleCamera(Seat seat);
Transform VehicleCameraPose();

// Once a frame. `zoom` runs from 0 to 1.
Camera ViewFrom(const Transform& eye, float zoom);
// The same through a raised scope.
Camera ViewThroughScope(const Transform& eye);
// The same from a seat, whose view has a projection of its own.
Camera ViewFromSeat(const Transform& eye);

}  // namespace sample
