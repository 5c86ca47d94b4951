#include "tests/support/wait.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>

namespace {

using namespace std::chrono_literals;
using test::RunningTime;

TEST(RunningTime, CountsPollsThatComeOnTimeInFull) {
  const RunningTime::Clock::time_point start{};
  RunningTime waited(start);
  for (int poll = 1; poll <= 1000; ++poll) waited.Note(start + poll * 250ms);
  EXPECT_EQ(waited.counted(), 250s);
}

TEST(RunningTime, CountsAStalledMachinesGapAsOneLatePoll) {
  const RunningTime::Clock::time_point start{};
  RunningTime waited(start);
  waited.Note(start + 2ms);
  // Nothing on the machine ran for 200 s.
  waited.Note(start + 2ms + 200s);
  waited.Note(start + 4ms + 200s);
  EXPECT_EQ(waited.counted(), 4ms + RunningTime::kLongestGap);
}

TEST(RunningTime, LeavesOutTheTimeTheProcessWaitedForACpu) {
  const RunningTime::Clock::time_point start{};
  RunningTime waited(start);
  // A loaded machine let the process run a fifth of each poll.
  for (int poll = 1; poll <= 10; ++poll) waited.Note(start + poll * 500ms, 400ms);
  // Waits that the clock cannot account for take nothing from a poll but its own length.
  waited.Note(start + 5100ms, 900ms);
  EXPECT_EQ(waited.counted(), 1s);
}

// Two threads that spin on one CPU take turns on it, so each waits for it while the other runs.
TEST(CpuWaits, SeesAThreadThatStoodReadyWhileAnotherHadTheCpu) {
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof(allowed), &allowed), 0);
  int cpu = 0;
  while (!CPU_ISSET(cpu, &allowed)) ++cpu;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof(one), &one), 0);

  test::CpuWaits cpu_waits;
  std::atomic<bool> stop = false;
  std::thread other([&] {
    pthread_setaffinity_np(pthread_self(), sizeof(one), &one);
    while (!stop) {
    }
  });
  const auto end = std::chrono::steady_clock::now() + 500ms;
  while (std::chrono::steady_clock::now() < end) {
  }
  stop = true;
  other.join();
  const std::chrono::nanoseconds kept = cpu_waits.SinceLast();
  pthread_setaffinity_np(pthread_self(), sizeof(allowed), &allowed);
  EXPECT_GT(kept, 100ms);
  EXPECT_LT(kept, 10s);
}

TEST(WaitUntil, EndsWhenTheConditionHoldsAndFailsWhenItNeverDoes) {
  int polls = 0;
  EXPECT_TRUE(test::WaitUntil([&] { return ++polls == 3; }, 10s));
  EXPECT_FALSE(test::WaitUntil([] { return false; }, 0s));
}

TEST(WaitWithinSteps, WaitsForStepsHoweverSlowAndFailsWhenTheyStopOrRunOut) {
  // A step of each five polls; the state comes with the tenth step.
  int polls = 0;
  const auto steps = [&] { return ++polls / 5; };
  const auto tenth = [&] { return polls / 5 >= 10; };
  EXPECT_TRUE(test::WaitWithinSteps(tenth, steps, /*most_steps=*/10, 10s));
  polls = 0;
  EXPECT_FALSE(test::WaitWithinSteps(tenth, steps, /*most_steps=*/5, 10s));
  // No step comes at all.
  EXPECT_FALSE(test::WaitWithinSteps([] { return false; }, [] { return 0; }, 100, 0s));
  // A condition that holds at one look only, as one that compares with what it saw last.
  int looks = 0;
  EXPECT_TRUE(test::WaitWithinSteps([&] { return ++looks == 3; }, [] { return 0; }, 1, 10s));
}

}  // namespace
