// The first-person weapon: which gun is held, how far it is raised to the eye, and the field of
// view that it is drawn with.
#pragma once

namespace sample {

// Once a frame, with whether the soldier holds his weapon and how far it is raised, from 0 to 1.
// Returns the vertical field of view in radians that it is drawn with, 0 when none is held.
float WeaponFieldOfView(bool is_held, float zoom);

// The soldier carries a thompson, which he holds first, and a rifle with a scope. Takes the other
// one into his hands, and returns its name.
const char* SwitchWeapon();
// Whether the gun in his hands has a scope, which raising it all the way looks through.
bool HoldsScope();

}  // namespace sample
