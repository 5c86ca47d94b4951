// Iron sights for submachine guns: while the player zooms with one, the gun comes to the eye by
// its own offset, the crosshair goes and the zoom's foreground blur is off. The weapon view's
// thread.
#pragma once

#include <array>
#include <cstdint>

#include "qor/ppc/func.h"

namespace varnok {

// What the weapon view needs of the game besides its own body: the held weapon of the view in r3,
// then the two routines that leave the zoom blend in f1.
struct WeaponRoutines {
  PPCFunc* held_weapon;
  PPCFunc* zoom_first;
  PPCFunc* zoom_blend;
};

// After the weapon view of `view` was updated with the field of view `degrees`.
void ApplySmgSights(PPCContext& ctx, uint8_t* base, uint32_t view, float degrees,
                    const WeaponRoutines& routines);

// The gun's move at zoom blend `zoom` for the sight flag's text; row-major 4 x 4.
std::array<float, 16> SightMove(const char* sight, double zoom);

}  // namespace varnok
