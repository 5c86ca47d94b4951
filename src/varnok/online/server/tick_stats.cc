/*
 * Adds each tick to a window and, at the first tick that finds the window at least 30 s old, logs
 * its rate, gaps and work and starts an empty one.
 */
#include "varnok/online/server/tick_stats.h"

#include <algorithm>

#include "qor/logging/log.h"

namespace varnok {
namespace {

constexpr double kWindowSeconds = 30;

double Milliseconds(qor::Clock::duration time) { return qor::ToSeconds(time) * 1000; }

}  // namespace

void TickStats::NoteServerTick(qor::Clock::duration work, qor::Clock::time_point now) {
  if (!last_tick_) window_.start = now;
  // The first tick has no predecessor and counts as a gap of zero. last_tick_ outlives the window,
  // so a gap across two windows counts in the later one.
  window_.longest_gap = std::max(window_.longest_gap, now - last_tick_.value_or(now));
  last_tick_ = now;
  ++window_.ticks;
  window_.total_work += work;
  window_.longest_work = std::max(window_.longest_work, work);

  const double seconds = qor::ToSeconds(now - window_.start);
  if (seconds < kWindowSeconds) return;
  QOR_LOG_INFO(
      "VN server ticks: {:.1f} a second over {:.0f} s, longest gap {:.1f} ms; the tick's own work "
      "{:.2f} ms average, {:.1f} ms longest",
      window_.ticks / seconds, seconds, Milliseconds(window_.longest_gap),
      Milliseconds(window_.total_work) / window_.ticks, Milliseconds(window_.longest_work));
  window_ = {now};
}

}  // namespace varnok
