// The simulation's timer and the pacing of frames.
#pragma once

#include <stdint.h>

namespace sample {

// Starts the ticks. Their rate is settled by the first call.
void StartTicks();
// True once for each tick that has come due.
bool TakeDueTick();
float TickLength();
uint32_t TicksRun();

// The vertical blanks that the next frame lasts at least.
uint32_t PresentInterval();

}  // namespace sample
