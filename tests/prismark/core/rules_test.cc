// The renderer core's rules that need no device.

#include <gtest/gtest.h>

#include <cmath>

#include "prismark/core/present/frame_presenter.h"
#include "prismark/core/start/render_scale.h"
#include "prismark/prismark.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_state.h"

namespace prismark {
namespace {

using namespace std::chrono_literals;

TEST(RenderScaleRule, FitsTheOutputWithinItsBounds) {
  struct Case {
    ScaleRequest request;
    const char* line;
  };
  // Sets the sizes and leaves the other members as the case gave them.
  const auto on = [](uint32_t width, uint32_t height, ScaleRequest request = {}) {
    request.game_width = 1280;
    request.game_height = 720;
    request.window_width = width;
    request.window_height = height;
    request.max_texture_size = 16384;
    return request;
  };
  // Wide window: 2560 / 1280 = 2 and 1080 / 720 = 1.5, so widening uses both (2 / 1.5 = 1.3333)
  // and otherwise the smaller serves both axes. For 1024x768 the ratios 0.8 and 1.0667 are raised
  // together until the smaller is 1, giving 1280x960. The texture limit caps a scale of 100 at
  // 16384 / 1280 = 12.8. A missing window height or texture limit falls back to 1.
  const Case kCases[] = {
      {on(3840, 2160),
       "3.0000 x 3.0000 (from the output): the game's 1280x720 rendered at 3840x2160"},
      {on(2560, 1080, {.may_widen = true}),
       "2.0000 x 1.5000 (from the output, filling it: the game's cameras widened by 1.3333)"},
      {on(2560, 1080), "1.5000 x 1.5000 (from the output)"},
      {on(1024, 768, {.may_widen = true}), "by 0.7500): the game's 1280x720 rendered at 1280x960"},
      {on(1366, 768, {.may_widen = true}), "1.0667 x 1.0667 (from the output)"},
      {on(2560, 1440, {.may_widen = true, .aspect = 32.0 / 9}), "rendered at 2560x720"},
      {on(640, 360), "1.0000 x 1.0000"},
      {on(1920, 1080, {.resolution_scale = 0.5}), "1.0000 x 1.0000 (prismark_resolution_scale)"},
      {on(1920, 1080, {.resolution_scale = 100}), "rendered at 16384x9216"},
      {on(3840, 2160, {.upscale_ratio = 2}), "1.5000 x 1.5000 (from the output divided by 2.00,"},
      {on(1920, 0, {.may_widen = true}), "1.0000 x 1.0000 (from the output)"},
      {{1280, 720, 3840, 2160, /*max_texture_size=*/0}, "1.0000 x 1.0000"},
  };
  for (const auto& [request, line] : kCases) {
    const test::LogCapture log;
    ChooseRenderScale(request);
    EXPECT_TRUE(log.Has(line)) << log.lines().front();
  }
  EXPECT_EQ(ChooseRenderScale(kCases[1].request), (RenderScale{2, 1.5f}));
}

TEST(RenderScaleRule, GivesShadowMapsTheirOwnOnlyWhenThatIsLarger) {
  EXPECT_EQ(ChooseShadowScale(2, {1.5f, 1.5f}, 16384), (RenderScale{2, 2}));
  EXPECT_EQ(ChooseShadowScale(16, {1.5f, 1.5f}, 8192), (RenderScale{4, 4}));
  // Being larger on one axis is not enough: 2 beats 1.5 but only equals the other 2.
  EXPECT_FALSE(ChooseShadowScale(2, {2, 1.5f}, 16384));
  EXPECT_FALSE(ChooseShadowScale(2, {1, 1}, 0));
}

TEST(CentredFit, LeavesBarsOnOneAxisOnly) {
  EXPECT_EQ(CentredFit(1280, 720, 2560, 1080), (BlitRect{320, 0, 1920, 1080}));
  EXPECT_EQ(CentredFit(1280, 720, 1920, 1200), (BlitRect{0, 60, 1920, 1080}));
  // The width would limit the fit only from 4000 * 720 / 1280 = 2250 up, so here the height must
  // come back exact, with no pixel lost to rounding.
  for (uint32_t height = 1; height < 2200; ++height) {
    ASSERT_EQ(CentredFit(1280, 720, 4000, height).height, height);
  }
}

class Waiting : public testing::Test {
 protected:
  // The swap number of the frame that is shown; 0 for none.
  uint64_t Due(qor::Clock::duration after, bool needs_room = false) {
    return frames_.TakeDue(start_ + after, needs_room).value_or(WaitingFrames::Frame{}).swap_number;
  }
  // Every frame is stamped with start_, so the time given to Due is also its age.
  void Add(uint64_t swap) { frames_.Add({swap, 0, start_}); }

  const qor::Clock::time_point start_ = qor::Clock::now();
  WaitingFrames frames_;
};

TEST_F(Waiting, ShowsTheNewestFrameWhoseSwapHasExecuted) {
  EXPECT_FALSE(frames_.NoteSwapsExecuted(3));
  Add(5);
  Add(6);
  EXPECT_FALSE(frames_.NoteSwapsExecuted(4));
  EXPECT_EQ(Due(0ms), 0);
  // True because a waiting frame can now be shown. Frame 6 is taken and the older 5 is dropped
  // with it, which is the one skip counted below.
  EXPECT_TRUE(frames_.NoteSwapsExecuted(6));
  EXPECT_EQ(Due(0ms), 6);
  EXPECT_TRUE(frames_.empty());
  EXPECT_FALSE(frames_.NoteSwapsExecuted(7));
  EXPECT_EQ(frames_.TakeCounters().skipped, 1);
}

TEST_F(Waiting, ShowsTheOldestForRoomOrAfterTheTimeOut) {
  Add(1);
  // A lone frame is not given up for room; once a second one waits, the older goes, executed or
  // not.
  EXPECT_EQ(Due(0ms, /*needs_room=*/true), 0);
  Add(2);
  EXPECT_EQ(Due(0ms, /*needs_room=*/true), 1);
  EXPECT_FALSE(frames_.NoteSwapsExecuted(1));
  // The time out has to be passed, not just reached: 100 ms still holds the frame and 101 ms lets
  // it go.
  EXPECT_EQ(Due(100ms), 0);
  EXPECT_EQ(Due(101ms), 2);
}

TEST(BenchmarkRule, SizesItsRoundsAndKeepsTheBest) {
  BenchmarkRounds rounds;
  // Slower results lead to fewer dispatches in the next round. The best is the lowest time seen,
  // not the last.
  for (const auto& [milliseconds, dispatches] : {std::pair{8.0, 20}, {0.1, 64}, {400.0, 4}}) {
    EXPECT_FALSE(rounds.OnResult(milliseconds, 0s));
    EXPECT_EQ(rounds.dispatches(), dispatches);
  }
  EXPECT_EQ(rounds.best_ms(), 0.1);
}

TEST(BenchmarkRule, EndsWithEnoughResultsOrTooManyMisses) {
  // Counts presents from 1 up to the one on which the step reports the end.
  const auto presents_until = [](auto step) {
    BenchmarkRounds rounds;
    int presents = 1;
    while (!step(rounds, presents)) ++presents;
    return presents;
  };
  // Time and results must both suffice: at one second a present the sixteenth result ends it, and
  // at 30 ms it takes 100 presents, or 3 seconds. At 1 ms too little time passes, so the limit of
  // 900 presents ends it.
  EXPECT_EQ(presents_until([](auto& rounds, int n) { return rounds.OnResult(5, n * 1s); }), 16);
  EXPECT_EQ(presents_until([](auto& rounds, int n) { return rounds.OnResult(5, n * 30ms); }), 100);
  EXPECT_EQ(presents_until([](auto& rounds, int n) { return rounds.OnResult(5, n * 1ms); }), 900);
  // The result at present 200 starts the count of misses afresh; otherwise the 199 before it would
  // end the run sooner than 301 presents later.
  EXPECT_EQ(presents_until([](auto& rounds, int n) {
              return n == 200 ? rounds.OnResult(5, 1s) : rounds.OnNoResult();
            }),
            200 + 301);
}

TEST(RendererTime, CountsANestedScopeOnce) {
  test::ManualClock clock;
  FrameTimes times;
  {
    const RendererTime outer(times, &FrameTimes::resolves);
    clock.Advance(2ms);
    // Destroyed before the outer scope, whose own share is then 2 ms. Counting the inner 5 ms in
    // both would make busy() 12 instead of 7.
    const RendererTime inner(times, &FrameTimes::effects);
    clock.Advance(5ms);
  }
  EXPECT_NEAR(times.resolves, 2, 1e-9);
  EXPECT_NEAR(times.busy(), 7, 1e-9);
}

TEST(GameNotes, AreClampedAndRunOut) {
  test::ManualClock clock;
  const float axis[]{1, 2, 3};
  float right[3]{}, up[3]{}, back[3]{}, zoom = 0, amount = 0;
  const auto view = [&] { return ScopeView(right, up, back, zoom, amount); };
  // Out of range on purpose: 10 comes back as 4 and infinity as 1.
  NoteScopeView(true, axis, axis, axis, 10, INFINITY);
  NoteGameMenu();
  clock.Advance(250ms);
  ASSERT_TRUE(view());
  EXPECT_EQ(std::tuple(back[2], zoom, amount), std::tuple(3, 4, 1));
  // The view still holds at 250 ms and is gone at 251.
  clock.Advance(1ms);
  EXPECT_FALSE(view());
  NoteScopeView(false, axis, axis, axis, 1, 1);
  EXPECT_FALSE(view());

  EXPECT_TRUE(GameMenuRecently());
  // The menu note is now 251 + 1249 = 1500 ms old, and at that age it no longer counts.
  clock.Advance(1249ms);
  EXPECT_FALSE(GameMenuRecently());
}

}  // namespace
}  // namespace prismark
