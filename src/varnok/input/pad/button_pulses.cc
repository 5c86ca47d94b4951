/*
 * Stores an end time for each of 16 button bits and compares it with the clock when asked, so
 * pulses run out without a timer.
 */
#include "varnok/input/pad/button_pulses.h"

#include <array>
#include <chrono>
#include <mutex>

#include "qor/base/clock.h"

namespace varnok {
namespace {

using qor::Clock;

constinit std::mutex g_pulse_mutex;
// One for each bit; the epoch for never.
constinit std::array<Clock::time_point, 16> g_pulse_until{};

}  // namespace

void PulseButton(uint16_t mask, int milliseconds) {
  std::lock_guard lock(g_pulse_mutex);
  // One end time is shared by the whole mask, so buttons pressed together are also released
  // together.
  const Clock::time_point until = Clock::now() + std::chrono::milliseconds(milliseconds);
  for (size_t bit = 0; bit < g_pulse_until.size(); ++bit) {
    if (mask >> bit & 1) g_pulse_until[bit] = until;
  }
}

uint16_t PulsedButtons() {
  std::lock_guard lock(g_pulse_mutex);
  const Clock::time_point now = Clock::now();
  uint16_t mask = 0;
  for (size_t bit = 0; bit < g_pulse_until.size(); ++bit) {
    if (g_pulse_until[bit] > now) mask |= 1u << bit;
  }
  return mask;
}

}  // namespace varnok
