#pragma once

#include <cstdint>

namespace qor::chrono {

// The guest's time base. It follows the steady clock and never goes back. Any thread.
class Clock {
 public:
  static constexpr uint64_t kGuestTicksPerSecond = 50'000'000;

  static uint64_t QueryGuestTickCount();
};

}  // namespace qor::chrono
