/*
 * Converts the steady time since the clock's epoch to guest ticks, rounding down; 1 ms gives
 * 50,000.
 */
#include "qor/system/guest_clock.h"

#include <chrono>

#include "qor/base/clock.h"

namespace qor::chrono {

uint64_t Clock::QueryGuestTickCount() {
  using Ticks = std::chrono::duration<uint64_t, std::ratio<1, kGuestTicksPerSecond>>;
  return std::chrono::duration_cast<Ticks>(qor::Clock::now().time_since_epoch()).count();
}

}  // namespace qor::chrono
