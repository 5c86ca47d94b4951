/*
 * Times work with a stopwatch that starts when it is made, and sums up such times as count, total
 * and longest.
 */
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "qor/base/clock.h"

namespace prismark {

class Stopwatch {
 public:
  uint64_t nanoseconds() const {
    return std::chrono::nanoseconds(qor::Clock::now() - start_).count();
  }
  double milliseconds() const { return nanoseconds() * 1e-6; }

 private:
  qor::Clock::time_point start_ = qor::Clock::now();
};

// How often one kind of work was done, and how long it took.
struct WorkTimes {
  uint32_t count = 0;
  double total_ms = 0;
  double longest_ms = 0;

  void Add(double ms) {
    ++count;
    total_ms += ms;
    longest_ms = std::max(longest_ms, ms);
  }

  // The longest time is a maximum, not a sum: totals 5 and 3 with longest 4 and 3 give 8 and 4.
  WorkTimes& operator+=(const WorkTimes& more) {
    count += more.count;
    total_ms += more.total_ms;
    longest_ms = std::max(longest_ms, more.longest_ms);
    return *this;
  }
};

}  // namespace prismark
