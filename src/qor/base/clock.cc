#include "qor/base/clock.h"

#include <atomic>

namespace qor {
namespace {

constexpr Clock::time_point kRunning = Clock::time_point::min();
constinit std::atomic<Clock::time_point> g_override{kRunning};

}  // namespace

Clock::time_point Clock::now() {
  const time_point time = g_override.load(std::memory_order_relaxed);
  return time == kRunning ? std::chrono::steady_clock::now() : time;
}

void Clock::Override(std::optional<time_point> time) { g_override = time.value_or(kRunning); }

}  // namespace qor
