/*
 * Tests what depends on more than one frame: temporal upscaling, motion vectors, motion blur and
 * the movement of flat layers. The fixture draws a shape with the upscaler's current jitter,
 * applies the upscaler in place and reads the result back, so successive calls of Frame() build up
 * a history. Motion is stored in pixels and points from where something is now to where it was in
 * the last frame. Expected values come from projecting points on the CPU or from shapes with known
 * coverage.
 */
#include "prismark/device/blitter.h"
#include "prismark/post/camera_vote.h"
#include "prismark/post/motion_blur.h"
#include "prismark/post/overlay_motion.h"
#include "prismark/post/upscaler.h"
#include "tests/prismark/post/camera.h"
#include "tests/prismark/post/charts.h"
#include "tests/support/log_capture.h"

namespace prismark {
namespace {

using namespace test;
using gfx::Format;
using Mode = Upscaler::Mode;
using Provider = Upscaler::Provider;

// Side of the square output; motion in normalized coordinates is multiplied by half of it to get
// pixels.
constexpr uint32_t kSide = 64;
// Guest primitive types.
constexpr uint32_t kTriangles = 4, kQuads = 13;
// The game's: larger is nearer.
constexpr DepthRange kReversed{1, 0};

class Temporal : public GfxTest {
 protected:
  // Frame generation is switched on before Initialize, since the tests read the motion, depth and
  // reset flag from its view.
  Temporal() {
    blitter_.Initialize(device());
    upscaler_.set_frame_generation(true);
    EXPECT_TRUE(upscaler_.Initialize(device(), kSide, kSide, Mode::kPerformance, Provider::kTaa));
  }

  // The left half of the picture is 4 away and the right half 30, so one picture shows motion at
  // two depths with a step between them.
  static double DistanceAt(uint32_t x) { return x < kSide / 2 ? 4 : 30; }

  // One frame of the shape, drawn with the jitter.
  Grey Frame(const Shape& shape, const Camera& camera = {},
             const ObjectMotionCallback& objects = {}, const Mat4d* vote = nullptr) {
    // Advances the jitter first, so that the shape is drawn with the same offset that Apply then
    // assumes. Looking up x - jitter shifts the shape by +jitter.
    upscaler_.NextFrame();
    const auto jittered = [&](float x, float y) {
      return shape(x - upscaler_.jitter()[0], y - upscaler_.jitter()[1]);
    };
    const auto color = UploadGrey(*this, Render(jittered, kSide, kSide));
    EXPECT_TRUE(upscaler_.Apply(context(), {color, depth_, depth_->shader_view(), color,
                                            camera.ViewProjection(), kReversed, objects, vote}));
    return ReadGrey(*this, color);
  }

  // The largest distance in pixels between the motion texture and projected points.
  double MotionError(const Camera& before, const Camera& now) {
    // Takes each pixel's centre without its jitter, places it at its known distance and projects
    // it with the last camera. Pixel 0 without jitter is at x = -0.984. A point that was 0.1
    // further right has a motion of 0.1 * 32 = 3.2 pixels. Rows count downwards while y points up,
    // hence the plus sign in the second term.
    const Image<Float4> motion = ReadFloats(upscaler_.frame_generation_view().motion);
    double largest = 0;
    for (uint32_t i = 0; i < kSide * kSide; ++i) {
      const double x = (i % kSide + 0.5 - upscaler_.jitter()[0]) * 2 / kSide - 1;
      const double y = 1 - (i / kSide + 0.5 - upscaler_.jitter()[1]) * 2 / kSide;
      const auto last = before.Project(now.Unproject(x, y, DistanceAt(i % kSide)));
      largest = std::max(largest, std::hypot(motion.texels[i][0] - (last[0] - x) * kSide / 2,
                                             motion.texels[i][1] + (last[1] - y) * kSide / 2));
    }
    return largest;
  }

  // An object that moves x pixels to the right was x pixels further left, so -x is written. The
  // rectangle is captured by value, as the callback runs after this returns.
  ObjectMotionCallback Moving(const BlitRect& rect, float x) {
    return
        [=, this](gfx::TextureView* motion) { blitter_.FillColor(context(), motion, rect, {-x}); };
  }

  LogCapture log_;
  Blitter blitter_;
  Upscaler upscaler_;
  gfx::Ref<gfx::Texture> depth_ = UploadGrey(
      *this,
      Grey(kSide, kSide, [](uint32_t x, uint32_t) { return 1 - Camera::Depth(DistanceAt(x)); }),
      Format::D32_FLOAT_S8X24_UINT);
};

TEST_F(Temporal, MotionVectorsMatchProjectedPoints) {
  // Gives the first compared frame a predecessor. After that each camera is compared with the one
  // before it: first the third value changes, then the first two, then the second alone.
  Camera before{1, 2, 0.2};
  Frame(Edge(1), before);
  for (const Camera& now : {Camera{1, 2, 0.3}, Camera{1.2, 2.5, 0.3}, Camera{1.2, 2, 0.3}}) {
    Frame(Edge(1), now);
    EXPECT_LT(MotionError(before, now), 0.1);
    before = now;
  }
  const FrameGeneration::View& view = upscaler_.frame_generation_view();
  EXPECT_NEAR(view.near_plane, Camera::kNear, 1e-4);
  EXPECT_NEAR(view.far_plane, Camera::kFar, 1);
  EXPECT_NEAR(view.fov_y, 2 * std::atan(1 / Camera::kZoom), 1e-5);
  // The texture holds 1 - Depth(4), so the view has to hand out depth that is no longer reversed.
  EXPECT_NEAR(ReadFloats(view.depth).at(0, 0)[0], Camera::Depth(4), 1e-6);

  // A vote overrules the view-projections, which here stand still.
  const Camera voted{1.2, 2.5, 0.28};
  CameraVote vote;
  // Both frames have the same view-projection. The motion therefore has to come from the offered
  // pair, which is the present camera first and the last one second.
  Frame(Edge(1), before, {}, vote.Offer(before.Matrix(), voted.Matrix()));
  EXPECT_LT(MotionError(voted, before), 0.1);
  EXPECT_GT(upscaler_.vote_distance(), 1);

  // After an about-turn every point was behind the last camera.
  before.yaw += std::numbers::pi;
  Frame(Edge(1), before);
  // The vector has to be finite yet longer than the picture is wide, so that it leads out of the
  // history instead of to some pixel in it.
  const Float4 motion = ReadFloats(view.motion).at(40, 20);
  EXPECT_TRUE(std::isfinite(motion[0]) && std::abs(motion[0]) > kSide);
}

TEST_F(Temporal, AStillEdgeConvergesTowardsItsCoverage) {
  const Grey truth = Render(Edge(0.1f), kSide, kSide, 8);
  const double aliased = Distance(Render(Edge(0.1f), kSide, kSide), truth);
  // 32 frames go four times through the eight jitter points. The frame compared with the truth is
  // the 33rd, as the count below confirms.
  for (int i = 0; i < 32; ++i) Frame(Edge(0.1f));
  EXPECT_LT(Distance(Frame(Edge(0.1f)), truth), 0.55 * aliased);
  // The fixture asks for performance mode, yet the picture is still rendered at the full 64
  // pixels.
  EXPECT_EQ(upscaler_.render_width(), kSide);
  EXPECT_EQ(upscaler_.TakeApplied(), 33u);
}

TEST_F(Temporal, AMovingObjectLeavesNoTrail) {
  // The disc of radius 8 moves 5 pixels a frame, and the rectangle around it carries that motion.
  // Without it, old light pixels would remain behind the disc; pixels more than 2 away from an
  // edge have to match a fresh picture to 0.002.
  for (int x = 10; x < 50; x += 5) {
    const Grey frame = Frame(Disc(x, 30, 8), {}, Moving({x - 8, 22, 16, 16}, 5));
    EXPECT_LT(ChangeInFlatAreas(Render(Disc(x, 30, 8), kSide, kSide), frame, 2), 2e-3);
  }
}

TEST_F(Temporal, HistoryIsResetByAnyBreak) {
  int object_passes = 0;
  // Draws one frame and returns whether its history was dropped, counting how often the objects'
  // motion was asked for.
  const auto resets = [&](const Camera& camera = {}) {
    Frame(Edge(1), camera, [&](gfx::TextureView*) { ++object_passes; });
    return upscaler_.frame_generation_view().reset;
  };
  // The first frame has no history and the second keeps it. An extra NextFrame leaves a gap, which
  // resets. A camera that is not a number resets its own frame and also the following one, whose
  // last camera it is. Of these five frames just the second asks for the objects' motion.
  EXPECT_TRUE(resets());
  EXPECT_FALSE(resets());
  upscaler_.NextFrame();
  EXPECT_TRUE(resets());
  EXPECT_TRUE(resets({.x = NAN}));
  EXPECT_TRUE(resets());
  EXPECT_EQ(object_passes, 1);

  // Nothing of a spoilt history survives a reset.
  Frame([](float, float) { return NAN; });
  // The gap forces a reset. Blending with the history would give NaN here whatever its weight, as
  // NaN times anything is NaN.
  upscaler_.NextFrame();
  EXPECT_NEAR(Frame([](float, float) { return 3.0f; }).at(5, 5), 3, 0.01);
}

TEST_F(Temporal, JitterRunsThroughEightHaltonPoints) {
  // Bases 2 and 3, beginning at the second point: 2 is 10 in binary, mirrored to 0.25, and 2 in
  // base 3, mirrored to 2/3. The ninth entry repeats the first, which checks the period. Jitter is
  // the point less 0.5.
  const std::array<float, 2> points[]{{0.25f, 2 / 3.f},   {0.75f, 1 / 9.f},  {0.125f, 4 / 9.f},
                                      {0.625f, 7 / 9.f},  {0.375f, 2 / 9.f}, {0.875f, 5 / 9.f},
                                      {0.0625f, 8 / 9.f}, {0.5f, 1 / 3.f},   {0.25f, 2 / 3.f}};
  for (const auto& [x, y] : points) {
    EXPECT_NEAR(upscaler_.jitter()[0], x - 0.5f, 1e-6);
    EXPECT_NEAR(upscaler_.jitter()[1], y - 0.5f, 1e-6);
    upscaler_.NextFrame();
  }
}

TEST_F(Temporal, OtherProvidersAreNamedButNotInThisBuild) {
  const std::pair<const char*, std::string_view> cases[]{
      {"dlaa", "DLAA"},
      {"fsr4_ultra_performance", "FSR 4 Ultra Performance"},
      {"fsr_native", "FSR 3.1 Native AA"},
      {"xess_balanced", "XeSS Balanced"}};
  for (const auto& [text, name] : cases) {
    const Upscaler::Choice choice = Upscaler::ParseChoice(text).value();
    // A static member, so it has to be set before the name is asked for, and it keeps its value
    // after this test.
    Upscaler::fsr_generation = choice.fsr_generation;
    Upscaler upscaler;
    EXPECT_FALSE(upscaler.Initialize(device(), 8, 8, choice.mode, choice.provider));
    EXPECT_EQ(upscaler.Name(), name);
  }
  EXPECT_EQ(log_.Count("not in this build"), 4);
  // Refused are a native mode under the wrong name, a provider without a mode, capitals, and a
  // spatial filter.
  for (const char* text : {"dlss_native", "fsr", "TAA", "smaa"}) {
    EXPECT_FALSE(Upscaler::ParseChoice(text));
  }
  // The sizes are the output divided by 1, 1.5, 1.7, 2 and 3 with the fraction dropped: 1920 / 1.7
  // = 1129.4 gives 1129.
  Upscaler().Initialize(device(), 1920, 1080, Mode::kQuality, Provider::kTaa);
  EXPECT_TRUE(
      log_.Has("TAA available; for a 1920x1080 output: native AA 1920x1080, quality "
               "1280x720, balanced 1129x635, performance 960x540, ultra performance 640x360"));
}

TEST_F(Temporal, MotionBlurSpreadsAnEdgeOverTheExposure) {
  MotionBlur blur;
  ASSERT_TRUE(blur.Load(device()));
  // The view is tall enough for blurs of 24 pixels, and 20 pixels are 10 of the depth's.
  constexpr uint32_t kWidth = 2 * kSide, kHeight = 400;
  // One edge at 60 lies in the view. The other, at 129, is just beyond its 128 columns, so a blur
  // that reads outside the view would add grey pixels to the count.
  const Grey sharp = Render([](float x, float) { return x > 60 && x < kWidth + 1 ? 1.0f : 0; },
                            kWidth + 8, kHeight);
  // Returns how many pixels per row are neither dark nor bright, which is the width of the blur
  // across the edge.
  const auto blurred_pixels = [&](const Mat4d* vote, const ObjectMotionCallback& objects,
                                  float seconds) {
    const auto color = UploadGrey(*this, sharp);
    EXPECT_TRUE(blur.Apply(context(), {color, depth_, depth_->shader_view(), kWidth, kHeight, kSide,
                                       kSide, vote, kReversed, objects, 0.5f, 16, seconds}));
    const Grey after = ReadGrey(*this, color);
    const auto between = [](float value) { return value > 0.01f && value < 0.99f; };
    return std::ranges::count_if(after.texels, between) / double{kHeight};
  };
  Mat4d pan = kMat4dIdentity;
  // 20 pixels as a shift in normalized coordinates, whose range of 2 spans the 128 columns.
  // Strength 0.5 halves it to a blur of 10.
  pan[3] = 2.0 * 20 / kWidth;
  EXPECT_NEAR(blurred_pixels(&pan, {}, 1 / 60.0f), 10, 1);
  // The same shift over twice the time is half the speed, so the blur halves as well. With a time
  // of 0 the speed has no bound, and the blur stops at 24 pixels.
  EXPECT_NEAR(blurred_pixels(&pan, {}, 1 / 30.0f), 5, 1);
  EXPECT_NEAR(blurred_pixels(&pan, {}, 0), 24, 1.5);
  EXPECT_EQ(blurred_pixels(nullptr, {}, 1 / 60.0f), 0);
  // Only the bright side moves, and its blur still reaches over the dark one.
  EXPECT_NEAR(blurred_pixels(nullptr, Moving({30, 0, kSide, kSide}, 10), 1 / 60.0f), 10, 1.5);
  EXPECT_FALSE(blur.Apply(context(), {}));
}

TEST_F(Temporal, TheFlatLayerMovesWithItsNearestMatch) {
  OverlayMotion layer;
  const auto add = [&](uint64_t key, float x, float y, uint32_t type = kQuads) {
    const float quad[]{x, y, x + 20, y, x + 20, y + 20, x, y + 20};
    layer.Add(key, key, type, quad, 4);
  };
  add(1, 150, 20);
  add(1, 10, 20);
  add(1, 22, 0);
  add(2, 10, 60);
  add(3, 10, 60, kTriangles);
  // The first frame has no earlier one to match and draws nothing, but its quads still have to be
  // kept as the last frame for the next Draw.
  EXPECT_FALSE(layer.Draw(device(), context(), nullptr, nullptr, 200, 100, nullptr));

  // Of the three earlier quads with key 1, the one at (10, 20) is nearest. Key 2 moved by 64, too
  // far for a match, and key 9 is new.
  add(1, 14, 18);
  add(2, 74, 60);
  add(9, 150, 60);
  const auto motion = MakeTarget(100, 200, kMotionFormat);
  const auto depth = UploadGrey(*this, Grey(100, 200, 1.0f), Format::R32_FLOAT);
  ASSERT_TRUE(layer.Draw(device(), context(), motion, depth, 200, 100,
                         [](OverlayDraw* draws, uint32_t count) {
                           ASSERT_EQ(std::pair(count, draws[2].value), std::pair(3u, 9ul));
                           // An unmatched quad gets its present position as its last one, which
                           // the callback may change. 6 layer units to the right become 3 pixels.
                           for (int i = 0; i < 4; ++i) draws[2].last_positions[2 * i] += 6;
                         }));
  const Image<Float4> moved = ReadFloats(motion);
  // The layer is 200 x 100 and the target 100 x 200, so x is halved and y doubled: from (14, 18)
  // back to (10, 20) is (-4, 2), stored as (-2, 4). The two places lie near opposite corners of
  // the quad.
  EXPECT_EQ(moved.at(8, 74), (Float4{-2, 4, 0, 1}));
  EXPECT_EQ(moved.at(15, 38), (Float4{-2, 4, 0, 1}));
  EXPECT_EQ(moved.at(40, 140), (Float4{0, 0, 0, 1}));
  EXPECT_EQ(moved.at(80, 140), (Float4{3, 0, 0, 1}));
  // Each quad of 20 x 20 covers 10 x 40 pixels of the target and sets their depth from 1 to 0.
  EXPECT_EQ(std::ranges::count(Read<float>(depth).texels, 0), 3 * 10 * 40);
  const auto counters = layer.TakeCounters();
  // 4 quads in the first frame and 3 in the second; the triangles are not counted.
  EXPECT_EQ(std::pair(counters.added, counters.matched), std::pair(7u, 1u));
}

}  // namespace
}  // namespace prismark
