/*
 * Checks how ticks and frames are timed, and how camera views are blended between ticks. Time
 * comes from arguments or a manual clock, so the expected numbers are exact or nearly so. Frames
 * are counted by NotePresent and ticks by NoteClientTick, both for the whole process, which is why
 * the cases that need a fresh count or rate run in a process of their own.
 */
#include <gmock/gmock.h>

#include <numbers>
#include <utility>

#include "tests/support/own_process.h"
#include "tests/support/scoped_state.h"
#include "varnok/guest/frame_rate.h"
#include "varnok/guest/frame_timing.h"
#include "varnok/guest/tick_blend.h"
#include "varnok/guest/tick_rate.h"

namespace varnok {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;

auto Near(const Vector3& expected) {
  return testing::Pointwise(testing::FloatNear(1e-4), expected);
}

// The rate is fixed once in a process, and the other cases tick at the default one: this case runs
// in a process of its own.
TEST(TickRateTest, TheFlagIsReadOnceAndAServerOverridesItUntilTheTimersExist) {
  test::RunInOwnProcess([] {
    FLAGS_vn_tick_rate.Set(74.6);
    EXPECT_EQ(TickRate(), 75);
    FLAGS_vn_tick_rate.Set(60);
    EXPECT_EQ(TickRate(), 75) << "the flag is read once";
    EXPECT_TRUE(SetTickRate(45));
    // A rate of 45 is accepted but becomes 30, so a caller has to read TickRate for the real one.
    EXPECT_EQ(TickRate(), 30);
    EXPECT_TRUE(SetTickRate(100));
    // From here on only the rate already in force is accepted.
    EXPECT_EQ(FixTickRate(), 100);
    EXPECT_FALSE(SetTickRate(60)) << "the timers exist";
    EXPECT_TRUE(SetTickRate(100));
    EXPECT_EQ(TickSeconds(), std::pair(0.01, 100.0));
  });
}

TEST(FrameLimiterTest, LateWakingDoesNotAddUpAndAStallBringsNoBurst) {
  FrameLimiter limiter;
  const qor::Clock::time_point start{1h};
  const auto deadline = [&](auto ready) {
    return limiter.NextDeadline(start + ready, 100) - start;
  };
  // At 100 frames a second the deadlines are 10 ms apart. Being ready at 19 ms still gives 20,
  // counted from the deadline at 10 and not from the late wake. After the stall the count starts
  // anew at 500 ms, so the next is 510.
  EXPECT_THAT(
      (std::array{deadline(0ms), deadline(3ms), deadline(19ms), deadline(500ms), deadline(501ms)}),
      ElementsAre(0ms, 10ms, 20ms, 500ms, 510ms));
  EXPECT_EQ(limiter.NextDeadline(start + 511ms, 0), start + 511ms);
}

// The presents are counted for the whole process, and other cases present too: this case runs in a
// process of its own.
TEST(FrameRateTest, MeasuresWindowsAndKeepsTheLatestTimes) {
  test::RunInOwnProcess([] {
    test::ManualClock clock;
    double fps, milliseconds;
    std::array<float, 300> times;
    NotePresent({});
    EXPECT_EQ(RecentFrameTimes(times.data(), times.size()), 0);
    for (int frame = 1; frame <= 300; ++frame) {
      // The first answer comes after 50 frames of 20 ms, a full second. The last call is made
      // before the 7 ms frame is presented, so that frame does not show in the 50 and 20 checked
      // below.
      EXPECT_EQ(FrameRateNow(fps, milliseconds), frame > 50);
      clock.Advance(frame == 300 ? 7ms : 20ms);
      NotePresent({});
    }
    EXPECT_DOUBLE_EQ(fps, 50);
    EXPECT_DOUBLE_EQ(milliseconds, 20);
    EXPECT_EQ(RecentFrameTimes(times.data(), times.size()), 256);
    ASSERT_EQ(RecentFrameTimes(times.data(), 2), 2);
    // The latest times come oldest first.
    EXPECT_THAT(std::span(times).first(2), ElementsAre(20, 7));
  });
}

TEST(FrameRateTest, OnlyAPresentThatHoldsFramesSteadilyIsACap) {
  const auto cap = [](auto even_interval, auto odd_interval, auto held) {
    FrameCapMeter meter;
    // A cap needs both an even interval and a present that blocks for much of it: 25 ms with 15 ms
    // held gives 1000 / 25 = 40.
    for (int i = 0; i < 120; ++i) meter.NoteFrame(i % 2 ? odd_interval : even_interval, held);
    return meter.cap();
  };
  EXPECT_EQ(cap(25ms, 25ms, 15ms), 40);
  EXPECT_EQ(cap(25ms, 25ms, 1ms), 0);
  EXPECT_EQ(cap(25ms, 40ms, 15ms), 0);
}

constexpr ViewPose kAhead{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {}};

TickView ViewAt(float x, uint32_t followed = 1, uint32_t level = 0) {
  return {{kAhead.right, kAhead.up, kAhead.back, {x, 0, 0}}, followed, {x, -2, 0}, level};
}

TEST(TickBlendTest, FramesFollowAStraightLineOneTickLateAtAnyFrameRate) {
  // 15 m/s. At 50 frames a second each tick runs late by another amount.
  test::ManualClock clock;
  TickBlend blend;
  for (int frame = 0, tick = 0; frame < 100; ++frame, clock.Advance(20ms)) {
    // Tick n is due at n / 30 s and frame f comes at f / 50 s; this compares the two in whole
    // numbers.
    for (; tick * 50 <= frame * 30; ++tick) {
      NoteClientTick();
      blend.NoteTick(ViewAt(0.5f * tick));
    }
    if (tick < 2) continue;
    // The camera moves 0.3 m a frame and is shown one tick, 0.5 m, late. At frame 10, tick 6 has
    // just put it at 3.0, and the blend gives 2.5, the place of tick 5.
    EXPECT_NEAR(blend.PoseAt(TickShare()).position[0], 0.3 * frame - 0.5, 1e-3) << frame;
  }
}

TEST(TickBlendTest, NothingIsBlendedAcrossABreak) {
  for (const TickView& next : {ViewAt(100), ViewAt(1, /*followed=*/2), ViewAt(1, 1, /*level=*/1)}) {
    TickBlend blend;
    blend.NoteTick(ViewAt(0));
    blend.NoteTick(next);
    // A blend would give a quarter of the way; the new view has to be taken whole.
    EXPECT_EQ(blend.PoseAt(0.25).position, next.pose.position);
  }
}

TEST(TickBlendTest, TurnsStayRigidAndTheCockpitMovesWithTheCamera) {
  const float half = std::sqrt(0.5f), eighth = std::numbers::pi / 8;
  TickView turned = ViewAt(2);
  turned.pose = Turned(turned.pose, 2 * eighth, 0);
  EXPECT_THAT(turned.pose.back, Near({-half, 0, half}));
  EXPECT_THAT(Turned(kAhead, 0, 2 * eighth).back, Near({0, -half, half}));

  TickBlend blend;
  blend.NoteTick(ViewAt(0));
  blend.NoteTick(turned);
  const ViewPose smoothed = blend.PoseAt(0.5);
  // Halfway through a turn of 45 degrees the axis stands at 22.5 and keeps its length of 1. A
  // plain average of the two axes would shrink to about 0.92.
  EXPECT_THAT(smoothed.right, Near({std::cos(eighth), 0, std::sin(eighth)}));

  // A dial a metre before the tick's camera ends up a metre before the smoothed one.
  const std::array<float, 16> move = MoveBetween(turned.pose, smoothed);
  Vector3 dial;
  for (int row = 0; row < 3; ++row) {
    // The dial starts at (2 + half, 0, -half), one metre ahead of the turned camera at x = 2. Its
    // y is 0, so the matrix's second column is left out.
    dial[row] = move[4 * row] * (2 + half) - move[4 * row + 2] * half + move[4 * row + 3];
  }
  EXPECT_THAT(dial, Near({1 + std::sin(eighth), 0, -std::cos(eighth)}));
}

TEST(TickBlendTest, AViewCountsForFiveMoreFrames) {
  EXPECT_FALSE(TickBlendVehicleView());
  NoteVehicleViewPublished();
  for (int frame = 0; frame < 5; ++frame) NotePresent({});
  EXPECT_TRUE(TickBlendVehicleView());
  // The sixth present ends it. No clock moves here, so the view's life is counted in frames, not
  // in time.
  NotePresent({});
  EXPECT_FALSE(TickBlendVehicleView());
}

}  // namespace
}  // namespace varnok
