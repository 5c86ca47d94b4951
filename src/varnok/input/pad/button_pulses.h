// Buttons held down for a while on the player's behalf, as the mouse wheel asks. Any thread.
#pragma once

#include <cstdint>

namespace varnok {

// Every button of the mask is down for `milliseconds` from now, even where it was to be down
// longer.
void PulseButton(uint16_t mask, int milliseconds);
// The buttons whose pulse has not run out.
uint16_t PulsedButtons();

}  // namespace varnok
