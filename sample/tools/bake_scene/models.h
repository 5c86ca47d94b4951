// The things that move.
#pragma once

#include "sample/tools/bake_scene/mesh.h"

namespace sample {

void DrawVehicle(const Pen& pen);
// Around kGunPivot.
void DrawVehicleGun(const Pen& pen);
void DrawPlane(const Pen& pen);
// Around kPropellerHub.
void DrawPropeller(const Pen& pen);
void DrawBoat(const Pen& pen);
// Pale, for a team's colour to tint.
void DrawSoldier(const Pen& pen);
void DrawWeapon(const Pen& pen);

}  // namespace sample
