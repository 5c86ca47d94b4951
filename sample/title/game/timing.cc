/*
 * Hands out simulation ticks against the clock and works out how long a frame stays up. StartTicks
 * sets the length and the first due time; TakeDueTick then yields one tick a call until none is
 * due.
 */
#include "sample/title/game/timing.h"

#include "sample/maths/maths.h"
#include "sample/title/base/clock.h"
#include "sample/title/base/fixed_address.h"
#include "sample/title/base/report.h"

namespace sample {

extern "C" void MakeTickTimers(uint32_t rate);

DATA_AT(0x82AF0000) uint32_t vertical_sync = 1;
DATA_AT(0x82AF0004) uint32_t remembered_frame_cap = 30;

namespace {

constexpr uint32_t kOwnRate = 30;
constexpr uint32_t kBlanksPerSecond = 60;
// Ticks that are later than this are skipped.
constexpr double kLongestBacklog = 2;

double tick_length = 0;
double next_tick_at = 0;
uint32_t ticks_run = 0;

}  // namespace

ROUTINE_AT(0x82700100, void, MakeTickTimers)(uint32_t rate) {
  tick_length = 1.0 / rate;
  next_tick_at = Seconds();
  Report("tick rate ", rate);
}

void StartTicks() {
  // A length of 0 marks ticks not yet started, so later calls change nothing.
  if (tick_length == 0) MakeTickTimers(kOwnRate);
}

bool TakeDueTick() {
  const double now = Seconds();
  if (tick_length == 0 || now < next_tick_at) return false;
  // After a 5 second stall the schedule jumps to 2 seconds ago, leaving about 60 ticks to catch up
  // at 30 a second.
  next_tick_at = Max(next_tick_at, now - kLongestBacklog) + tick_length;
  ++ticks_run;
  return true;
}

float TickLength() { return tick_length; }

uint32_t TicksRun() { return ticks_run; }

uint32_t PresentInterval() {
  if (vertical_sync) remembered_frame_cap = kOwnRate;
  // A cap of 30 gives 60 / 30 = 2 blanks; a cap of 0 gives 0.
  return remembered_frame_cap ? kBlanksPerSecond / remembered_frame_cap : 0;
}

}  // namespace sample
