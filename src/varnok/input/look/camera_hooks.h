// The hooks through which the mouse's turn reaches the game on foot: its camera turning routine,
// the movement around it, the reads of the aim's angles and the preparation of the aim. Each that
// is given `body` runs the routine's own body once, and never holds the look mutex while it does.
// Guest threads.
#pragma once

#include <cstdint>

#include "qor/ppc/func.h"

namespace varnok {

void TurnCamera(PPCContext& ctx, uint8_t* base, PPCFunc* body);
void MoveWithCamera(PPCContext& ctx, uint8_t* base, PPCFunc* body);
void ReadAimYaw(PPCContext& ctx, uint8_t* base, PPCFunc* body);
void ReadAimPitch(PPCContext& ctx, uint8_t* base, PPCFunc* body);
// Before a routine that aims the soldier in r3: runs `compute_aim` on him once more per frame
// while a turn is pending, and moves him on between ticks.
void PrepareAim(PPCContext& ctx, uint8_t* base, PPCFunc* compute_aim);
// The soldier in r3 aims on foot, when the call comes from there.
void NoteAimOnFoot(const PPCContext& ctx);

// The tracked soldier sits in a seat.
bool LocalSeated(const uint8_t* base);

}  // namespace varnok
