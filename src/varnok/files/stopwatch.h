#pragma once

#include <chrono>

#include "qor/base/clock.h"

namespace varnok {

// For the log lines that tell how long a piece of work took.
class Stopwatch {
 public:
  int64_t milliseconds() const {
    return (qor::Clock::now() - start_) / std::chrono::milliseconds(1);
  }

 private:
  qor::Clock::time_point start_ = qor::Clock::now();
};

}  // namespace varnok
