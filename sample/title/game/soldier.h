// The local player's soldier, who walks and looks about.
#pragma once

#include "sample/title/game/concepts.h"

namespace sample {

void PlaceSoldier(const Site& site);
void SetSoldierOnFoot(bool is_on_foot);
Vec3 SoldierPosition();

// For a tick on foot. Both angles grow to the right and upwards.
void TickSoldier(const Concepts& concepts);
float SoldierYaw();
float SoldierPitch();
// How far the weapon is raised to the eye, from 0 to 1.
float SoldierZoom();

// Once a frame on foot.
Transform SoldierEye();

// Where a shot fired now from the eye meets the ground; false when it flies off.
bool AimShot(Vec3& landing);

}  // namespace sample
