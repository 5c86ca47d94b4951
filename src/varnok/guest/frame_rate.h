// How fast the game presents its frames, and how fast it may. Any thread.
#pragma once

#include <cstdint>

#include "qor/base/clock.h"
#include "qor/cvar/flag.h"

QOR_DECLARE_BOOL(vn_unlock_fps);
QOR_DECLARE_DOUBLE(vn_max_fps);

namespace varnok {

// Applies a choice: 30 is the game's own pacing and 0 means no limit. The game's switches follow at
// its next present.
void SetFrameRate(double rate);

// Over the last closed window of at least a second. False, with zeros, before the first.
bool FrameRateNow(double& fps, double& milliseconds);
// The milliseconds between the latest presents, oldest first. Returns their number, at most 256.
int RecentFrameTimes(float* times, int max_count);

// Starts, once, to look for a limit that something outside the game imposes.
void StartFrameCapRead();
// That limit, or 0.
int SystemFrameCap();

// The game has presented a frame, and the present itself took `held`.
void NotePresent(qor::Clock::duration held);
uint64_t PresentedFrames();

}  // namespace varnok
