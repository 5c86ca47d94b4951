/*
 * Counts the pixels of rectangles drawn between the Begin and End of an occlusion query and checks
 * what a guest address then answers. Measure records a whole query, but its count reaches Answer
 * only after FinishFrame has waited for the GPU and polled. Until then an address goes on
 * answering without the new count.
 */
#include "prismark/device/occlusion_queries.h"

#include "prismark/device/blitter.h"
#include "tests/support/gfx/gfx_test.h"

namespace prismark {
namespace {

class Queries : public test::GfxTest {
 protected:
  Queries() {
    blitter_.Initialize(device());
    EXPECT_TRUE(queries_.Initialize(device()));
  }

  void Draw(uint32_t width, uint32_t height) {
    blitter_.FillColor(context(), target_->target_view(), {0, 0, width, height}, {});
  }
  void Measure(uint32_t address, uint32_t width, uint32_t height) {
    queries_.Begin(context());
    Draw(width, height);
    queries_.End(context(), address);
  }
  void FinishFrame() {
    context()->WaitForIdle();
    queries_.Poll();
  }
  uint64_t Answer(uint32_t address) {
    uint64_t samples = UINT64_MAX;
    EXPECT_TRUE(OcclusionQueries::Resolve(&queries_, address, &samples));
    return samples;
  }

  gfx::Ref<gfx::Texture> target_ = MakeTarget(64, 64);
  Blitter blitter_;
  OcclusionQueries queries_;
};

TEST_F(Queries, AnswerWithTheLatestCountInGuestPixels) {
  queries_.Begin(context());
  Draw(64, 64);
  // The scale in force at Begin holds for that query: 30 x 10 + 30 x 20 = 900 samples over 2.25
  // give 400, although the scale is 1 again before the draws. The second Begin drops the first
  // query and its 4096 samples.
  queries_.set_sample_scale(1.5 * 1.5);
  queries_.Begin(context());
  queries_.set_sample_scale(1);
  Draw(30, 10);
  // The flush splits the query over two submissions, whose counts must be added up.
  context()->Flush();
  Draw(30, 20);
  queries_.End(context(), 0x100);
  EXPECT_EQ(Answer(0x100), 0u);
  FinishFrame();
  EXPECT_EQ(Answer(0x100), 400u);
  Measure(0x100, 2, 3);
  FinishFrame();
  EXPECT_EQ(Answer(0x100), 6u);

  const auto stats = queries_.TakeStats();
  EXPECT_EQ(
      std::tuple(stats.begun, stats.ended, stats.arrived, stats.answered, stats.answered_early),
      std::tuple(3u, 2u, 2u, 2u, 1u));
  // The maximum since the last TakeStats: 400 stays although 6 came later.
  EXPECT_EQ(stats.most_samples.at(0x100), 400u);
  EXPECT_TRUE(queries_.TakeStats().most_samples.empty());
}

TEST_F(Queries, FullFramesInFlightLoseNoneWithinTheBudget) {
  constexpr uint32_t kBudget = OcclusionQueries::kFrameBudget;
  // Nothing is submitted meanwhile, so no result can arrive. Few draw, which keeps this quick.
  for (uint32_t frame = 0; frame < 3; ++frame) {
    // One query more than the budget: the last, i == kBudget, is dropped and answers 0.
    for (uint32_t i = 0; i <= kBudget; ++i) Measure(frame << 16 | i, i % 256 == 0 ? 5 : 0, 1);
    queries_.Poll();
  }
  FinishFrame();
  for (const uint32_t frame : {0, 2}) {
    EXPECT_EQ(Answer(frame << 16), 5u);
    EXPECT_EQ(Answer(frame << 16 | kBudget), 0u);
  }
  const auto stats = queries_.TakeStats();
  EXPECT_EQ(std::tuple(stats.arrived, stats.over_budget, stats.most_in_a_frame),
            std::tuple(3 * kBudget, 3u, kBudget));
}

}  // namespace
}  // namespace prismark
