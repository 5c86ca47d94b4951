// The rate of the game's simulation. Any thread, without a lock.
#pragma once

#include <cstdint>

namespace varnok {

// Ticks a second: 30, 60, 75 or 100.
int TickRate();

// The level has been changed behind the game's menus.
void NoteLevelChange();
// Counts those changes.
uint32_t LevelChangeSerial();

}  // namespace varnok
