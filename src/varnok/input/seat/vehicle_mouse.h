// Which of a vehicle seat's guns the mouse may turn, learnt from the game's update of each turning
// part; and that update run at the pace of the simulation's tick rate. The hook runs on the guest
// thread of the game's tick, the readers on the pad read's.
#pragma once

#include <cstdint>

#include "qor/ppc/func.h"

namespace varnok {

inline constexpr unsigned kYawAxis = 1;
inline constexpr unsigned kPitchAxis = 2;

// The axes whose turning parts the local seat drove within the last 150 ms; 0 when the mouse is
// to leave guns alone.
unsigned VehicleMouseAxes();
bool VehicleMouseTurretSeat();
bool VehicleMouseInverted();
// Forgets the parts seen, for the seat they were seen in.
void ResetVehicleMouse();

// The whole hook: notes the part in r3 and runs `body` once on the context.
void UpdateTurningPart(PPCContext& ctx, uint8_t* base, PPCFunc* body);

}  // namespace varnok
