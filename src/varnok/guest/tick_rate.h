// The rate and the progress of the game's simulation. Any thread, without a lock.
#pragma once

#include <cstdint>
#include <utility>

#include "qor/cvar/flag.h"

QOR_DECLARE_DOUBLE(vn_tick_rate);

namespace varnok {

// Ticks a second: 30, 60, 75 or 100. Unless a rate was adopted, the first call settles it from
// vn_tick_rate.
int TickRate();
// The length of a tick in seconds, and the rate.
std::pair<double, double> TickSeconds();

// Adopts a server's rate; one that the game cannot run counts as 30. False when the game has made
// its timers for another rate.
bool SetTickRate(int rate);
// The rate for the timers that the game is making. It cannot change afterwards.
int FixTickRate();

// For the thread that runs the client's ticks, after each.
void NoteClientTick();
uint64_t ClientTicks();
// How much of the next tick's time has passed, from 0 to 1.
float TickShare();

// The level has been changed behind the game's menus.
void NoteLevelChange();
// Counts those changes.
uint32_t LevelChangeSerial();

// Runs at each tick of a server. This game has no mode that needs it.
inline void ModernModeTick([[maybe_unused]] uint8_t* base) {}

}  // namespace varnok
