#pragma once

#include <chrono>
#include <optional>

namespace qor {

// The steady clock for timers and time-outs, which a test can stop and move. Any thread.
struct Clock {
  using time_point = std::chrono::steady_clock::time_point;
  using duration = std::chrono::steady_clock::duration;

  static time_point now();
  // Makes now() answer `time` until the next call; without a time it runs again.
  static void Override(std::optional<time_point> time);
};

inline double ToSeconds(Clock::duration duration) {
  return std::chrono::duration<double>(duration).count();
}

inline double SecondsSince(Clock::time_point start) { return ToSeconds(Clock::now() - start); }

}  // namespace qor
