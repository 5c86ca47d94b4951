// What follows when the game's HUD has looked an icon up in its atlas: its flags give way to the
// lettered ones, and the icons of its map are noted. `rect` holds the answer, as left, top, right
// and bottom in fractions of the atlas. The thread that builds the HUD.
#pragma once

#include <cstdint>

#include "qor/ppc/func.h"
#include "varnok/input/guest/guest_ref.h"

namespace varnok {

// The whole hook of the game's look-up of an icon's rectangle in r6: runs `body`, then acts for
// the map, the world's markers and the row of flags.
void LookUpIcon(PPCContext& ctx, uint8_t* base, PPCFunc* body);

void AfterMapIcon(const uint8_t* base, const GuestRef& rect, uint32_t element, uint32_t icon,
                  bool blink);
void AfterWorldMarker(const uint8_t* base, const GuestRef& rect, uint32_t marker);
// The row under the ticket bars.
void AfterFlagInRow(const uint8_t* base, const GuestRef& rect, uint32_t row_length, uint32_t index);

}  // namespace varnok
