#pragma once

#include <optional>

#include "qor/base/clock.h"

namespace qor {

// Admits one message a period, timed from the first call. One thread at a time.
class LogPeriod {
 public:
  enum class First { kAtOnce, kAfterPeriod };

  LogPeriod(Clock::duration period, First first) : period_(period), first_(first) {}

  bool Take() {
    const Clock::time_point now = Clock::now();
    if (start_ && now - *start_ < period_) return false;
    const bool admitted = start_ || first_ == First::kAtOnce;
    start_ = now;
    return admitted;
  }

 private:
  Clock::duration period_;
  First first_;
  std::optional<Clock::time_point> start_;
};

}  // namespace qor
