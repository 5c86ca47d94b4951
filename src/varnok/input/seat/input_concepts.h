// The game maps the local player's pad into its input concepts once a tick. Afterwards the seat is
// learnt from what the caller holds, and the mouse is written into the concepts, which is what the
// game simulates and sends to the server.
#pragma once

#include <cstdint>

#include "qor/ppc/func.h"

namespace varnok {

// Mouse counts, divided by the window's scale, for the look of a seat without gun or plane. Pad
// read's thread.
void NoteSeatLook(double x, double y);

// The whole hook of the mapping routine: runs `body` once, then does its own work.
void MapInput(PPCContext& ctx, uint8_t* base, PPCFunc* body);

}  // namespace varnok
