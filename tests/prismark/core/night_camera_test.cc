/*
 * Builds frames from one hand-made camera and lamps at known offsets from it, then compares them
 * with values that can be worked out on paper. BuildNightCamera must fill the frame before the
 * lamp choice works on it, so the fixture runs both in that order. The last test needs no camera
 * and turns reported model draws into world lamps.
 */
#include "prismark/core/effects/night_camera.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace prismark {
namespace {

using testing::FloatNear;
using testing::Pointwise;

auto IsNear(std::vector<float> values) { return Pointwise(FloatNear(1e-4f), values); }

// At (10, 2, -5), looking along +x with y up and z to the right, 90 degrees across.
constexpr NightCamera kCamera{
    .view = {.camera = {{{0, 0, 1, 5}, {0, 2, 0, -4}, {0, 0, 0, 0.1f}, {1, 0, 0, -10}}},
             .ndc_scale = {1, 1, 1},
             .viewport = {0, 0, 800, 400}},
    .width = 800,
    .height = 400};

NightLamp LampAt(float ahead, float right = 0, float radius = 5, float glow_size = 0) {
  return {.position = {10 + ahead, 2, -5 + right},
          .color = {1, 0, 0},
          .radius = radius,
          .outer_angle = 60,
          .glow_size = glow_size};
}

class LampChoice : public testing::Test {
 protected:
  // The frame belongs to the fixture, so a span over its sprites outlives the statement, but the
  // next call overwrites it.
  const NightFrame& Choose(const std::vector<NightLamp>& lamps) {
    EXPECT_TRUE(BuildNightCamera(kCamera, {1, 1}, frame_));
    choice_.Choose(lamps, kCamera, 1, /*haze=*/100, frame_);
    return frame_;
  }

  NightLampChoice choice_;
  NightFrame frame_;
};

TEST(NightCameraFields, LeadBackIntoTheWorld) {
  NightFrame frame;
  // A target that a tiled pass has made a quarter higher than the picture.
  ASSERT_TRUE(BuildNightCamera(kCamera, {1, 1.25f}, frame));
  EXPECT_THAT(frame.eye, IsNear({10, 2, -5}));
  // In a target 1.25 times as high the picture ends at v = 0.8, where 1 - 2.5 * 0.8 gives -1, the
  // bottom edge.
  EXPECT_THAT(frame.to_ndc, IsNear({2, -2.5f, -1, 1}));
  EXPECT_THAT(frame.world_from_clip[0], IsNear({0, 0, 1}));
  EXPECT_THAT(frame.world_from_clip[1], IsNear({0, 0.5f, 0}));

  NightCamera flat = kCamera;
  // Two equal rows leave the matrix without an inverse.
  flat.view.camera[1] = flat.view.camera[0];
  frame = {};
  EXPECT_FALSE(BuildNightCamera(flat, {1, 1}, frame) || frame.has_camera);
}

TEST_F(LampChoice, LightWhenTheyAreNearAndReachIntoTheView) {
  // The side planes stand at 45 degrees: 27 left at 20 ahead is 7 / sqrt(2) = 4.95 outside, within
  // the radius of 5, while 28 left is 5.66 outside.
  const std::pair<NightLamp, bool> kCases[] = {
      {LampAt(260), false},    {LampAt(260, 0, 20), true}, {LampAt(-4), true},  {LampAt(-6), false},
      {LampAt(20, -27), true}, {LampAt(20, -28), false},   {LampAt(NAN), false}};
  for (const auto& [lamp, lit] : kCases) {
    EXPECT_EQ(Choose({lamp}).lights.size(), lit) << lamp.position[0] << " " << lamp.position[2];
  }
}

TEST_F(LampChoice, AreTheNearestTwentyFour) {
  std::vector<NightLamp> lamps;
  // Added farthest first, so the order of the result has to come from sorting: x runs from 10 + 1
  // to 10 + 24.
  for (int i = 30; i > 0; --i) lamps.push_back(LampAt(i, 0, 5, /*glow_size=*/1));
  const NightFrame& frame = Choose(lamps);
  ASSERT_EQ(frame.lights.size(), 24);
  EXPECT_EQ(frame.sprites.size(), 24);
  EXPECT_EQ(frame.lights.front().position[0], 11);
  EXPECT_EQ(frame.lights.back().position[0], 34);
  EXPECT_NEAR(frame.lights.front().cos_outer, 0.5, 1e-6);
}

TEST_F(LampChoice, GlowWhereTheirBulbsAreSeen) {
  // Only the first two get sprites, nearest first. The others have no glow size, lie too far away,
  // or have their centre outside the view (12 right at 10 ahead).
  const std::span sprites = Choose({LampAt(399, 0, 5, 0.01f), LampAt(100, 50, 5, 1), LampAt(50),
                                    LampAt(401, 0, 5, 1), LampAt(10, 12, 5, 1)})
                                .sprites;
  ASSERT_EQ(sprites.size(), 2);
  EXPECT_THAT(sprites[0].center, IsNear({0.75f, 0.5f}));
  EXPECT_THAT(sprites[0].radius, IsNear({0.04f, 0.08f}));
  EXPECT_NEAR(sprites[0].depth, 0.001, 1e-8);
  // The lamp is sqrt(100 * 100 + 50 * 50) = 111.8 away, and divided by the haze of 100 that is
  // 1.118.
  EXPECT_NEAR(sprites[0].color[0], 0.35 * std::exp(-1.118), 1e-4);
  EXPECT_NEAR(sprites[1].radius[0], 4.0 / 800, 1e-6) << "never smaller than four pixels";
}

TEST(LampModels, CarryTheirLampsOnceForEachPlace) {
  const NightModelLamps model{.index_count = 36,
                              .lamps = {{{.position = {1, 0, 0}, .direction = {2, 0, 0}}}},
                              .lamp_count = 1};
  NightModels(&model, 1);
  NightModelDraws draws;
  draws.NextFrame();
  // A quarter turn takes x to z.
  const auto at = [](double x) { return Mat4d{0, 0, -1, x, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1}; };
  // A shift of 0.04 counts as the same place and one of 0.06 as another; the draw with 99 indices
  // matches no model.
  for (const double x : {5.0, 5.04, 4.94}) draws.ReportNightModelDraw(36, at(x));
  draws.ReportNightModelDraw(99, at(9));
  std::vector<NightLamp> lamps;
  EXPECT_EQ(draws.Place(lamps).size(), 2);
  EXPECT_THAT(lamps.at(0).position, IsNear({5, 0, 1}));
  EXPECT_THAT(lamps.at(0).direction, IsNear({0, 0, 1}));

  draws.NextFrame();
  for (int x = 0; x < 60; ++x) draws.ReportNightModelDraw(36, at(x));
  EXPECT_EQ(draws.Place(lamps).size(), 48);
  NightModels(nullptr, 5);
  draws.NextFrame();
  EXPECT_TRUE(draws.keys().empty());
}

}  // namespace
}  // namespace prismark
