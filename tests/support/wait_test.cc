#include "tests/support/wait.h"

#include <gtest/gtest.h>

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
}

}  // namespace
