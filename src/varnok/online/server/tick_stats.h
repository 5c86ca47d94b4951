#pragma once

#include <optional>

#include "qor/base/clock.h"

namespace varnok {

// Logs every 30 s how steadily the server has ticked. The ticking thread only.
class TickStats {
 public:
  void NoteServerTick(qor::Clock::duration work, qor::Clock::time_point now);

 private:
  struct Window {
    qor::Clock::time_point start;
    int ticks = 0;
    qor::Clock::duration longest_gap{};
    qor::Clock::duration total_work{};
    qor::Clock::duration longest_work{};
  };

  std::optional<qor::Clock::time_point> last_tick_;
  Window window_;
};

}  // namespace varnok
