#pragma once

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <system_error>
#include <thread>

namespace test {

// How long a wait has lasted, counting only the time in which the process could run. When the
// whole machine stalls, as it does for minutes while memory runs short, a poll comes back long
// after it was due; that gap counts as one poll that was late. When the machine is busy, the
// process's threads stand ready but wait for a CPU; the time taken from them so is not counted
// either. So a stalled or loaded machine is not taken for a program that hangs, while a program
// that hangs on a machine that runs still is.
class RunningTime {
 public:
  using Clock = std::chrono::steady_clock;
  // A gap between two polls longer than this is the machine's stall, not the wait's time.
  static constexpr std::chrono::seconds kLongestGap{1};

  explicit RunningTime(Clock::time_point start) : last_(start) {}

  // `kept_from_running` is how long, since the last poll, the process waited for a CPU.
  void Note(Clock::time_point now, Clock::duration kept_from_running = {}) {
    const Clock::duration gap = now - last_;
    const Clock::duration ran = gap - std::clamp<Clock::duration>(kept_from_running, {}, gap);
    counted_ += std::min<Clock::duration>(ran, kLongestGap);
    last_ = now;
  }
  Clock::duration counted() const { return counted_; }

 private:
  Clock::time_point last_;
  Clock::duration counted_{};
};

// How long each of this process's threads has stood ready to run and waited for a CPU, by thread.
// Empty where the system does not tell.
inline std::map<std::string, std::chrono::nanoseconds> ThreadsKeptFromRunning() {
  std::map<std::string, std::chrono::nanoseconds> kept;
  std::error_code error;
  for (const auto& thread : std::filesystem::directory_iterator("/proc/self/task", error)) {
    // The time on a CPU, then the time spent waiting for one, in nanoseconds.
    std::ifstream stats(thread.path() / "schedstat");
    long long on_cpu = 0;
    long long waiting = 0;
    if (stats >> on_cpu >> waiting) {
      kept[thread.path().filename()] = std::chrono::nanoseconds(waiting);
    }
  }
  return kept;
}

// The longest any of the process's threads waited for a CPU since the last time asked. That
// thread may be the one that the wait waits for, so the process counts as kept from running
// for as long.
class CpuWaits {
 public:
  CpuWaits() : last_(ThreadsKeptFromRunning()) {}

  std::chrono::nanoseconds SinceLast() {
    std::map<std::string, std::chrono::nanoseconds> now = ThreadsKeptFromRunning();
    std::chrono::nanoseconds longest{};
    for (const auto& [thread, kept] : now) {
      const auto before = last_.find(thread);
      const std::chrono::nanoseconds since =
          before == last_.end() ? std::chrono::nanoseconds{} : kept - before->second;
      longest = std::max(longest, since);
    }
    last_ = std::move(now);
    return longest;
  }

 private:
  std::map<std::string, std::chrono::nanoseconds> last_;
};

// Polls until `condition` holds. The limit only ends a failing test, so it is generous, and it
// counts the time as RunningTime does.
template <typename Condition>
[[nodiscard]] bool WaitUntil(Condition condition,
                             std::chrono::seconds limit = std::chrono::seconds(60)) {
  // Each look at the threads reads a file for each of them, so it is not made at every poll.
  constexpr std::chrono::milliseconds kBetweenNotes{50};
  // Many waits are over before they start, and those need not look at the threads at all.
  if (condition()) return true;
  RunningTime waited(RunningTime::Clock::now());
  CpuWaits cpu_waits;
  auto last_note = RunningTime::Clock::now();
  do {
    const auto now = RunningTime::Clock::now();
    if (now - last_note >= kBetweenNotes) {
      waited.Note(now, cpu_waits.SinceLast());
      last_note = now;
      if (waited.counted() > limit) return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  } while (!condition());
  return true;
}

// Polls until `condition` holds while a program works through steps that a loaded machine makes
// slow but not fewer, such as its frames; `steps` counts those done so far. Each step may take
// `limit` of running time, as WaitUntil counts it, and at most `most_steps` are waited for: a
// program that stands still fails after one limit, one that runs on without reaching the state
// after its steps, however slowly the machine lets either go. The condition is asked once a poll,
// as WaitUntil asks it, so it may act or keep what it saw.
template <typename Condition, typename Steps>
[[nodiscard]] bool WaitWithinSteps(Condition condition, Steps steps, int most_steps,
                                   std::chrono::seconds limit = std::chrono::seconds(60)) {
  const auto first = steps();
  bool held = false;
  for (auto done = first; done - first <= most_steps; done = steps()) {
    const bool stepped = WaitUntil([&] { return (held = condition()) || steps() != done; }, limit);
    if (held) return true;
    if (!stepped) return false;
  }
  return false;
}

}  // namespace test
