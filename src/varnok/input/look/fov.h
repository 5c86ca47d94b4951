// The field of view widened to the player's setting, the projection stretched for wide windows,
// HUD markers noted for the wide-screen HUD, and submachine guns' iron sights. Each function is
// the whole hook of one of the game's routines and runs `body` once. Guest threads.
#pragma once

#include <cstdint>

#include "qor/ppc/func.h"
#include "varnok/input/look/smg_sights.h"

namespace varnok {

// The angle in radians as the setting widens it; `blend` from 0 (the game's own) to 1.
double Widened(double radians, double blend = 1);
// The ratio, stretched by the renderer's aspect factor where it is the game's 16:9.
double Stretched(double ratio);

void SetCameraFieldOfView(PPCContext& ctx, uint8_t* base, PPCFunc* body);
void SetCameraAspect(PPCContext& ctx, uint8_t* base, PPCFunc* body);
void SetSecondViewProjection(PPCContext& ctx, uint8_t* base, PPCFunc* body);
// The marker's screen position is written to the address in `output` of the context.
void PlaceHudMarker(PPCContext& ctx, uint8_t* base, PPCFunc* body, uint32_t output);

void UpdateWeaponView(PPCContext& ctx, uint8_t* base, PPCFunc* body,
                      const WeaponRoutines& routines);

// 1 or 0 as the weapon view last found, or -1 when that is more than 250 ms ago.
int FirstPersonView();

}  // namespace varnok
