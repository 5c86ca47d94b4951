// The first player's pad.
#pragma once

#include "sample/title/base/kernel.h"

namespace sample {

using enum qor::input::GamepadButton;

struct Pad {
  uint16_t buttons = 0;
  // From 0 to 1.
  float left_trigger = 0, right_trigger = 0;
  // From -1 to 1, past the dead zone. Positive is right and up.
  float left_x = 0, left_y = 0, right_x = 0, right_y = 0;
};

// Once a frame. The host may call into the menus meanwhile.
void ReadPad();
// Whether the last read saw one of these buttons go down. A push of the left stick counts as the
// direction pad.
bool WasPressed(uint16_t buttons);
// The last read, with any button that was tapped since the tick before.
Pad TakeTickPad();
// Hides the buttons that are down from the ticks until they are let go.
void SwallowButtons();
// Whether the last read had no button down, no trigger pulled and both sticks inside the dead zone.
bool PadIsStill();

// Runs both motors at that share of their speed.
void Rumble(float strength);

}  // namespace sample
