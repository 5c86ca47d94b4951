#pragma once

#include <algorithm>
#include <chrono>
#include <thread>

namespace test {

// How long a wait has lasted, counting only the time in which the waiting thread could run. When
// the whole machine stalls, as it does for minutes while memory runs short, a poll comes back long
// after it was due; that gap counts as one poll that was late, so that a stalled machine is not
// taken for a program that hangs, while a program that hangs on a machine that runs still is.
class RunningTime {
 public:
  using Clock = std::chrono::steady_clock;
  // A gap between two polls longer than this is the machine's stall, not the wait's time.
  static constexpr std::chrono::seconds kLongestGap{1};

  explicit RunningTime(Clock::time_point start) : last_(start) {}

  void Note(Clock::time_point now) {
    counted_ += std::min<Clock::duration>(now - last_, kLongestGap);
    last_ = now;
  }
  Clock::duration counted() const { return counted_; }

 private:
  Clock::time_point last_;
  Clock::duration counted_{};
};

// Polls until `condition` holds. The limit only ends a failing test, so it is generous, and it
// counts the time as RunningTime does.
template <typename Condition>
[[nodiscard]] bool WaitUntil(Condition condition,
                             std::chrono::seconds limit = std::chrono::seconds(60)) {
  RunningTime waited(RunningTime::Clock::now());
  while (!condition()) {
    waited.Note(RunningTime::Clock::now());
    if (waited.counted() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace test
