#include "qor/graphics/command/vertical_blank_timer.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "qor/base/thread.h"
#include "qor/graphics/guest/project_values.h"

namespace qor::graphics {
namespace {

using SteadyClock = std::chrono::steady_clock;
using Blanks = std::chrono::duration<int64_t, std::ratio<1, kVerticalBlankRateHz>>;

// Blanks that a short delay held up are made up for; after a suspend the count starts afresh.
constexpr std::chrono::seconds kLongestCatchUp{1};

void RunTimer(std::stop_token stop, const std::function<void()>& on_blank) {
  thread::set_current_thread_name("GPU VSync");
  std::mutex mutex;
  std::condition_variable_any stopped;
  std::unique_lock lock(mutex);
  // Every deadline is measured from the start, so lateness does not add up.
  SteadyClock::time_point start = SteadyClock::now();
  Blanks elapsed{0};
  while (true) {
    const auto deadline = start + std::chrono::ceil<SteadyClock::duration>(++elapsed);
    if (stopped.wait_until(lock, stop, deadline, [&] { return stop.stop_requested(); })) return;
    if (const auto now = SteadyClock::now(); now - deadline > kLongestCatchUp) {
      start = now;
      elapsed = Blanks{0};
    }
    on_blank();
  }
}

}  // namespace

VerticalBlankTimer::VerticalBlankTimer(std::function<void()> on_blank)
    : thread_(RunTimer, std::move(on_blank)) {}

}  // namespace qor::graphics
