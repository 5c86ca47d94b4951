// Keyboard and mouse as the first controller, as the rest of the program sees it. Any thread;
// nothing here waits for the UI thread.
#pragma once

#include <cstdint>

namespace qor::input::mnk {

// What the bound keys gave the first controller's state when it was last read.
uint16_t LastKeyButtons();
uint8_t LastKeyTrigger(bool right);
int16_t LastKeyLeftStick(bool y_axis);

// Whether the mouse belongs to the game, as it does at start. While it does not, the pointer is
// free and neither its motion nor its buttons reach the controller.
bool IsMouseLookActive();
void SetMouseLookActive(bool active);

}  // namespace qor::input::mnk
