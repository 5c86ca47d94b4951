// The mouse as a stick that springs back to the centre: a plane pilot's pitch and roll, or the
// axes of a vehicle gun. The pad read steps it; the game's mapping of the seat's input reads it.
// Any thread.
#pragma once

#include "qor/kernel/abi/devices.h"

namespace varnok {

// One step with the mouse motion of the last tick, in counts. True while the mouse stick owns the
// mouse in this seat, so that nothing else may use the motion.
bool PlaneMouse(const qor::kernel::Gamepad& pad, double dx, double dy);
// The stick, while it was off the centre within the last 100 ms. True when it has axes.
bool PlaneMouseConcepts(float& x, float& y, unsigned& axes);
// The seat is one whose controls the mouse stick takes.
bool MouseStickSeat();
void ResetPlaneMouse();

}  // namespace varnok
