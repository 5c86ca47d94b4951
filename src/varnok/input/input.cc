/*
 * Stores `seated` in the shared `g_seated`, with no other effect.
 */
#include "varnok/input/input.h"

#include "varnok/input/look/fov_state.h"

namespace varnok {

void HudGlyphsTick(bool seated) { g_seated = seated; }

}  // namespace varnok
