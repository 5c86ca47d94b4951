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

// Polls until `condition` holds while a program works through steps that a loaded machine makes
// slow but not fewer, such as its frames; `steps` counts those done so far. Each step may take
// `limit` of running time, as WaitUntil counts it, and at most `most_steps` are waited for: a
// program that stands still fails after one limit, one that runs on without reaching the state
// after its steps, however slowly the machine lets either go.
template <typename Condition, typename Steps>
[[nodiscard]] bool WaitWithinSteps(Condition condition, Steps steps, int most_steps,
                                   std::chrono::seconds limit = std::chrono::seconds(60)) {
  const auto first = steps();
  for (auto done = first; done - first <= most_steps; done = steps()) {
    const bool stepped = WaitUntil([&] { return condition() || steps() != done; }, limit);
    if (condition()) return true;
    if (!stepped) return false;
  }
  return false;
}

}  // namespace test
