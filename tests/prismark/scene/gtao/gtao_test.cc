/*
 * Tests the ambient occlusion pass `Gtao` on a small scene whose surfaces are known exactly.
 * `Cast` finds by ray casting what each pixel sees, `Stored` turns that into the depth value the
 * pass reads, and the pass then darkens a plain white target that is read back. The same `Cast`
 * picks the pixels to judge, so the expectations rest on the geometry and not on a stored picture.
 * Each `Gtao` is initialised, then configured, then applied. The history tests keep one instance
 * over many frames and depend on the frame numbers and the reprojection passed with each.
 */
#include "prismark/scene/gtao/gtao.h"

#include <fmt/format.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include "tests/support/gfx/gfx_test.h"
#include "tests/support/log_capture.h"

namespace prismark {
namespace {

using test::Float4;
using test::Image;
using test::Rgba8;

// With 90 degrees across, a pixel at view depth w spans w / 80 metres, so 0.1 m at the wall.
constexpr uint32_t kWidth = 160, kHeight = 96;
// White makes a pixel's red value, divided by 255, the factor the pass applied. The alpha of 90 is
// neither 0 nor 255, so a pass that cleared or filled it would show.
constexpr Rgba8 kWhite{255, 255, 255, 90};

// A floor 1.5 m below the eye, a wall 8 m ahead that stands 2.5 m high with the sky above it, and
// a box on the floor before the wall, to the right.
struct Vec3 {
  float x, y, z;
};
enum class Surface { kSky, kFloor, kWall, kBox };
struct Hit {
  Surface surface = Surface::kSky;
  float w = 0;  // The view depth, which is the distance along the view's axis.
  Vec3 at{};
};
// Heights are relative to the eye, which is the origin: the wall runs from -1.5 to 1.
constexpr float kFloorY = -1.5f, kWallZ = 8, kWallTop = 1;
constexpr Vec3 kBoxLow{1, kFloorY, 5}, kBoxHigh{2.5f, -0.3f, 6.5f};

// Clips the ray to the box's three pairs of planes in turn and keeps the stretch inside all of
// them. For the ray (0.3, -0.15, 1), x gives 3.33 to 8.33, y gives 2 to 10 and z gives 5 to 6.5,
// so it enters the front at 5. Distances are multiples of `d`, and equal the view depth because
// `Cast` gives `d` a z of 1.
std::optional<float> BoxDistance(Vec3 d, float ahead) {
  float enter = 0, leave = 1e9f;
  for (const auto& [dir, low, high] : {std::tuple{d.x, kBoxLow.x, kBoxHigh.x},
                                       {d.y, kBoxLow.y, kBoxHigh.y},
                                       {d.z, kBoxLow.z - ahead, kBoxHigh.z - ahead}}) {
    // A ray parallel to a pair of planes never crosses them, so it can hit only if the eye lies
    // between them. Going on to the division could give 0 / 0.
    if (std::abs(dir) < 1e-9f) {
      if (low > 0 || high < 0) return std::nullopt;
      continue;
    }
    const float a = low / dir, b = high / dir;
    // For a negative direction the high plane comes first, hence the min and max. As `enter`
    // starts at 0, a box wholly behind the eye ends with `leave` below it and counts as a miss.
    enter = std::max(enter, std::min(a, b));
    leave = std::min(leave, std::max(a, b));
  }
  if (enter > leave) return std::nullopt;
  return enter;
}

// Through the middle of the picture's pixel, with 90 degrees across and square pixels.
// From a camera that has come `ahead` metres nearer to the wall.
Hit Cast(uint32_t x, uint32_t y, float ahead = 0) {
  const Vec3 d{(x + 0.5f) / kWidth * 2 - 1, (1 - (y + 0.5f) / kHeight * 2) * kHeight / kWidth, 1};
  Hit hit;
  const auto consider = [&](Surface surface, float t) {
    // The test for the sky lets the first surface in, since `w` is still 0 then and nothing would
    // be nearer. After that the nearest wins, whatever the order of the calls.
    if (t > 0 && (hit.surface == Surface::kSky || t < hit.w)) hit = {surface, t};
  };
  if (d.y < 0) consider(Surface::kFloor, kFloorY / d.y);
  const float wall = kWallZ - ahead;
  // The floor's plane goes on behind the wall, but there its distance is beyond `wall`, so the
  // wall replaces it.
  if (d.y * wall <= kWallTop && d.y * wall >= kFloorY) consider(Surface::kWall, wall);
  if (const auto t = BoxDistance(d, ahead)) consider(Surface::kBox, *t);
  // For the sky `w` is 0, so `at` is the origin; check `surface` before using the point.
  hit.at = {d.x * hit.w, d.y * hit.w, d.z * hit.w};
  return hit;
}

// How the targets store a view depth.
struct DepthConvention {
  const char* name;
  // The second number, 160 / 96, undoes the kHeight / kWidth by which `Cast` scales y. The two
  // must change together.
  GtaoProjection projection;
  // The depth range of the viewport, which may run backwards, as the game's does from 1 to 0.
  float depth_min, depth_max;
};
constexpr float kNear = 0.1f, kFar = 1000;
// The game's: 0.1 over the distance, the sky 0.
constexpr DepthConvention kGames{"the game's", {1, kWidth / float(kHeight), 0, 0, 1, -kNear}, 1, 0};
constexpr DepthConvention kNearZero{"near 0", {1, kWidth / float(kHeight), 0, 0, 1, -kNear}, 0, 1};
constexpr DepthConvention kFinite{
    "a far plane",
    {1, kWidth / float(kHeight), 0, 0, kFar / (kFar - kNear), -kFar* kNear / (kFar - kNear)},
    0,
    1};

float Stored(const DepthConvention& convention, const Hit& hit) {
  const GtaoProjection& p = convention.projection;
  // Sky has no distance to divide by and takes the far end, 1. For the wall at 8 m the game's
  // projection gives 1 - 0.1 / 8 = 0.9875, which its reversed range stores as 0.0125; the range
  // from 0 to 1 stores 0.9875 itself.
  const float device = hit.surface == Surface::kSky ? 1 : p.depth_scale + p.depth_offset / hit.w;
  return convention.depth_min + device * (convention.depth_max - convention.depth_min);
}

struct Case {
  const char* name;
  WorkingResolution quality;
  int samples;
  // A reference, so it must name an object that outlives the tests, such as the constants above.
  const DepthConvention& depth;
  // Of the picture in its targets.
  int32_t x = 0, y = 0;
};

class GtaoTest : public test::GfxTest, public testing::WithParamInterface<Case> {
 protected:
  // The occlusion of each pixel of the picture, from 0 to 1, and the targets as they are after it.
  void Run(const Case& c) {
    // The margin is the same on both sides: an offset of 16, 8 makes targets of 192 by 112.
    const uint32_t width = kWidth + 2 * c.x, height = kHeight + 2 * c.y;
    // Outside the picture, something near that it must leave alone.
    const Image<Float4> depths(width, height, [&](uint32_t x, uint32_t y) {
      // In the game's convention the 0.5 outside means 0.1 / 0.5 = 0.2 m from the eye, far nearer
      // than anything in the scene.
      const bool inside =
          x >= uint32_t(c.x) && x < c.x + kWidth && y >= uint32_t(c.y) && y < c.y + kHeight;
      return Float4{inside ? Stored(c.depth, Cast(x - c.x, y - c.y)) : 0.5f};
    });
    const auto depth = UploadFloats(depths, gfx::Format::D32_FLOAT_S8X24_UINT);
    color_ = Upload(Image<Rgba8>(width, height, kWhite));
    Gtao gtao;
    ASSERT_TRUE(gtao.Initialize(device()));
    // Without history the result depends on this one frame alone.
    gtao.Configure({.samples = c.samples, .quality = c.quality, .temporal = false});
    ASSERT_TRUE(gtao.Apply(context(), {.depth = depth,
                                       .color = color_->target_view(),
                                       .x = c.x,
                                       .y = c.y,
                                       .width = kWidth,
                                       .height = kHeight,
                                       .projection = c.depth.projection,
                                       .depth_min = c.depth.depth_min,
                                       .depth_max = c.depth.depth_max}));
    picture_ = Read(color_.get());
  }
  // Takes a position in the picture and adds the case's offset to reach the target's pixel.
  float At(uint32_t x, uint32_t y) const {
    return picture_.at(x + GetParam().x, y + GetParam().y)[0] / 255.0f;
  }
  // The median occlusion of the picture's pixels whose surface point passes the test.
  float Median(const std::function<bool(const Hit&)>& wanted) const {
    std::vector<float> values;
    for (uint32_t y = 0; y < kHeight; ++y) {
      for (uint32_t x = 0; x < kWidth; ++x) {
        if (wanted(Cast(x, y))) values.push_back(At(x, y));
      }
    }
    // Guards against a region that has shrunk to a few pixels after a change to the scene. An
    // empty one also returns NAN, with which the comparisons in the test fail too.
    EXPECT_GT(values.size(), 8u);
    if (values.empty()) return NAN;
    std::ranges::nth_element(values, values.begin() + values.size() / 2);
    return values[values.size() / 2];
  }

  gfx::Ref<gfx::Texture> color_;
  Image<Rgba8> picture_{1, 1};
};

TEST_P(GtaoTest, DarkensCreasesAndContactsAsTheGeometryDoesAndLeavesTheSkyAlone) {
  const Case& c = GetParam();
  Run(c);
  const auto on_floor = [](float low_z, float high_z, float low_x, float high_x) {
    return [=](const Hit& hit) {
      return hit.surface == Surface::kFloor && hit.at.z >= low_z && hit.at.z < high_z &&
             hit.at.x >= low_x && hit.at.x < high_x;
    };
  };
  // The regions on the left keep to x below -0.5, away from the box, which starts at x = 1.
  const float open = Median(on_floor(2, 3.5f, -3, -0.5f));
  // This strip is a single row of pixels: row 63 looks down at a slope of 0.19375 and meets the
  // floor at 1.5 / 0.19375 = 7.74 m, while row 62 already sees the wall. It still holds 36 pixels.
  const float crease = Median(on_floor(7.5f, 7.95f, -4, -0.5f));
  const float wall_foot = Median([](const Hit& hit) {
    return hit.surface == Surface::kWall && hit.at.y < kFloorY + 0.3f && hit.at.x < -0.5f;
  });
  // Just before the box's front at z = 5, and within its width from 1 to 2.5.
  const float before_box = Median(on_floor(4.6f, 4.95f, 1.3f, 2.2f));
  const float wall_top = Median(
      [](const Hit& hit) { return hit.surface == Surface::kWall && hit.at.y > kWallTop - 0.3f; });
  EXPECT_GT(open, 0.9f);
  EXPECT_LT(crease, open - 0.15f);
  EXPECT_LT(wall_foot, open - 0.15f);
  EXPECT_LT(before_box, open - 0.15f);
  // Open, beside the sky.
  EXPECT_GT(wall_top, 0.85f);

  for (uint32_t y = 0; y < picture_.height; ++y) {
    for (uint32_t x = 0; x < picture_.width; ++x) {
      const bool inside =
          x >= uint32_t(c.x) && x < c.x + kWidth && y >= uint32_t(c.y) && y < c.y + kHeight;
      // `inside` has to be tested first: in the margin to the left or above, the unsigned
      // subtraction would wrap round.
      if (!inside || Cast(x - c.x, y - c.y).surface == Surface::kSky) {
        ASSERT_EQ(picture_.at(x, y), kWhite) << x << ' ' << y;
      } else {
        ASSERT_EQ(picture_.at(x, y)[3], kWhite[3]);
      }
    }
  }
}

// "Full" is the base, and most others change one thing from it; "FarPlane" also works at half
// resolution. "Offset" alone has a margin around the picture.
constexpr Case kCases[] = {
    {"Full", WorkingResolution::kFull, 2, kGames},
    {"Half", WorkingResolution::kHalf, 2, kGames},
    {"Low", WorkingResolution::kFull, 1, kGames},
    {"High", WorkingResolution::kFull, 3, kGames},
    {"NearZero", WorkingResolution::kFull, 2, kNearZero},
    {"FarPlane", WorkingResolution::kHalf, 2, kFinite},
    {"Offset", WorkingResolution::kFull, 2, kGames, 16, 8},
};
// The names become part of the test names, so they must be unique and hold no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(, GtaoTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

// What the refusals change of a good frame's inputs, and the reason given for each.
struct Refusal {
  const char* name;
  // Gets a copy of the good inputs to alter, and a depth texture without a shader view to put in
  // them.
  std::function<void(Gtao::Inputs&, gfx::Texture* bare_depth)> spoil;
  // Null when the pass is switched off, which is not a failure and must log nothing.
  const char* reason;
};

class GtaoRefusalTest : public test::GfxTest, public testing::WithParamInterface<Refusal> {};

TEST_P(GtaoRefusalTest, SaysOnceWhyAFrameGoesWithoutAndTakesTheNextGoodOne) {
  constexpr uint32_t kSide = 32;
  const auto depth =
      UploadFloats(Image<Float4>(kSide, kSide, Float4{0.05f}), gfx::Format::D32_FLOAT_S8X24_UINT);
  const auto bare_depth = device()->CreateTexture({.name = "Test depth without a view",
                                                   .width = kSide,
                                                   .height = kSide,
                                                   .format = gfx::Format::D32_FLOAT_S8X24_UINT,
                                                   .bind = gfx::Bind::kDepthStencil});
  const auto color = Upload(Image<Rgba8>(kSide, kSide, kWhite));
  const Gtao::Inputs good{.depth = depth,
                          .color = color->target_view(),
                          .width = kSide,
                          .height = kSide,
                          .projection = kGames.projection,
                          .depth_min = kGames.depth_min,
                          .depth_max = kGames.depth_max};
  Gtao::Inputs spoilt = good;
  GetParam().spoil(spoilt, bare_depth);

  const test::LogCapture log;
  Gtao gtao;
  ASSERT_TRUE(gtao.Initialize(device()));
  // Mode 0 turns the pass off, for the one case without a reason.
  gtao.Configure({.mode = GetParam().reason ? 1 : 0});
  EXPECT_FALSE(gtao.Apply(context(), spoilt));
  // Empty inputs are refused as well, in most cases for another reason than the first. The count
  // of 1 below thus shows that a second refusal in a row stays silent even when its cause differs.
  EXPECT_FALSE(gtao.Apply(context(), {}));
  EXPECT_TRUE(Read(color.get()) == Image<Rgba8>(kSide, kSide, kWhite));
  const char* reason = GetParam().reason;
  EXPECT_EQ(log.Count("none this frame (logged once)"), reason ? 1 : 0);
  // With the pass off, the good frame would be refused too.
  if (!reason) return;
  EXPECT_EQ(log.Count(fmt::format("[prismark] ambient occlusion: {}: none this frame", reason)), 1);
  // A refusal must not stick: the same instance works again as soon as its inputs are good.
  EXPECT_TRUE(gtao.Apply(context(), good));
}

// "BelowTheTargets" moves the picture of 32 rows down by one, so it would end at 33, past the
// target's last row.
const Refusal kRefusals[] = {
    {"Off", [](auto&, auto) {}, nullptr},
    {"NoDepth", [](auto& in, auto) { in.depth = nullptr; }, "no depth or colour target"},
    {"NoColour", [](auto& in, auto) { in.color = nullptr; }, "no depth or colour target"},
    {"DepthUnseen", [](auto& in, auto bare) { in.depth = bare; },
     "the depth target has no shader resource view"},
    {"OnePixelWide", [](auto& in, auto) { in.width = 1; },
     "the picture is not inside the depth and colour targets"},
    {"LeftOfTheTargets", [](auto& in, auto) { in.x = -1; },
     "the picture is not inside the depth and colour targets"},
    {"BelowTheTargets", [](auto& in, auto) { in.y = 1; },
     "the picture is not inside the depth and colour targets"},
    {"NoCamera", [](auto& in, auto) { in.projection = {}; }, "no camera"},
    {"EmptyRange", [](auto& in, auto) { in.depth_max = in.depth_min; },
     "the viewport's depth range is empty"},
    {"InfiniteRange", [](auto& in, auto) { in.depth_max = INFINITY; },
     "the viewport's depth range is empty"},
};
INSTANTIATE_TEST_SUITE_P(, GtaoRefusalTest, testing::ValuesIn(kRefusals),
                         [](const auto& info) { return info.param.name; });

// From this frame's clip position to the last frame's, for a camera that has come `step` metres
// forward in the game's depth convention: the view depth was `step` more.
Mat4d CameraForward(float step) {
  // The constant of the homogeneous position, 1 = (w - z) / 0.1 with these depths.
  const double k = step / kNear;
  // Read as rows that multiply a column (x, y, z, w). As w - z is 0.1, both z and w grow by k *
  // 0.1 = `step`: with a step of 0.02, k is 0.2 and a point at w = 8, z = 7.9 goes to 8.02 and
  // 7.92. A step of 0 gives the identity.
  return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 - k, k, 0, 0, -k, 1 + k};
}

class GtaoHistoryTest : public test::GfxTest {
 protected:
  GtaoHistoryTest() {
    EXPECT_TRUE(gtao_.Initialize(device()));
    EXPECT_TRUE(single_.Initialize(device()));
  }

  // A frame of `gtao_`, or, without history, of an occlusion of its own.
  Image<Rgba8> Frame(float ahead, const Mat4d* reprojection, bool temporal = true) {
    // The frames for comparison go to a second instance, so they change neither the settings nor
    // the history of `gtao_`.
    Gtao& gtao = temporal ? gtao_ : single_;
    const auto depth = UploadFloats(
        Image<Float4>(
            kWidth, kHeight,
            [&](uint32_t x, uint32_t y) { return Float4{Stored(kGames, Cast(x, y, ahead))}; }),
        gfx::Format::D32_FLOAT_S8X24_UINT);
    const auto color = Upload(Image<Rgba8>(kWidth, kHeight, kWhite));
    GtaoSettings settings = settings_;
    settings.temporal = temporal;
    gtao.Configure(settings);
    // The votes are the same in every frame, so a null `reprojection` is all that marks a cut
    // here.
    EXPECT_TRUE(gtao.Apply(context(), {.depth = depth,
                                       .color = color->target_view(),
                                       .width = kWidth,
                                       .height = kHeight,
                                       .projection = kGames.projection,
                                       .depth_min = kGames.depth_min,
                                       .depth_max = kGames.depth_max,
                                       .frame = frame_++,
                                       .reprojection = reprojection,
                                       .votes = 5,
                                       .voters = 6}));
    return Read(color.get());
  }

  Gtao gtao_, single_;
  // Copied into each frame, so a test changes the settings of the next frame by changing this.
  GtaoSettings settings_;
  // Goes up with every call of `Frame`, including those without history, so after such a frame
  // `gtao_` sees a gap in the numbers.
  int64_t frame_ = 100;
};

// How much pixels of the wall's foot differ from their neighbours along it, where the occlusion
// itself hardly changes, on average.
double Roughness(const Image<Rgba8>& picture, float ahead) {
  const auto on_foot = [&](uint32_t x, uint32_t y) {
    const Hit hit = Cast(x, y, ahead);
    return hit.surface == Surface::kWall && hit.at.x < -0.5f && hit.at.y < kFloorY + 0.5f;
  };
  double sum = 0;
  int count = 0;
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x + 1 < kWidth; ++x) {
      // Both pixels must lie on the foot, so that the edge of the strip does not count as noise.
      if (!on_foot(x, y) || !on_foot(x + 1, y)) continue;
      sum += std::abs(picture.at(x, y)[0] - picture.at(x + 1, y)[0]);
      ++count;
    }
  }
  EXPECT_GT(count, 100);
  return sum / std::max(count, 1);
}

TEST_F(GtaoHistoryTest, LowersTheNoiseUnderAMovingCameraAndIsDroppedAtACut) {
  constexpr float kStep = 0.02f;
  const Mat4d forward = CameraForward(kStep);
  float ahead = 0;
  Frame(ahead, nullptr);
  // The camera moves before each frame by the step that `forward` describes, so the reprojection
  // matches the depths.
  for (int i = 0; i < 12; ++i) Frame(ahead += kStep, &forward);
  const Image<Rgba8> settled = Frame(ahead += kStep, &forward);
  // The first frame had nothing to build on; the 12 in the loop and the one after it did.
  EXPECT_EQ(gtao_.history_frames(), 13u);

  const Image<Rgba8> single = Frame(ahead, nullptr, /*temporal=*/false);
  EXPECT_LT(Roughness(settled, ahead), 0.6 * Roughness(single, ahead));

  // A cut: the votes no longer agree on a camera.
  const Image<Rgba8> cut = Frame(ahead += 3, nullptr);
  // The count is a running total of the frames that used history, so a cut leaves it where it was.
  EXPECT_EQ(gtao_.history_frames(), 13u);
  const Image<Rgba8> fresh = Frame(ahead, nullptr, /*temporal=*/false);
  // Any trace of the old view, 3 m further back, would show as a difference from the frame made
  // without history.
  for (size_t i = 0; i < cut.texels.size(); ++i) {
    ASSERT_NEAR(cut.texels[i][0], fresh.texels[i][0], 1) << i;
  }
}

TEST_F(GtaoHistoryTest, BuildsOnlyOnTheFrameJustBeforeUnderTheSameSettings) {
  // The identity, so there is a camera to follow and only the other conditions decide.
  const Mat4d still = CameraForward(0);
  Frame(0, &still);
  Frame(0, &still);
  EXPECT_EQ(gtao_.history_frames(), 1u);
  // Skips a frame number, as if a frame had passed without the pass being applied.
  ++frame_;
  Frame(0, &still);
  EXPECT_EQ(gtao_.history_frames(), 1u) << "after a frame that it did not see";
  Frame(0, &still);
  EXPECT_EQ(gtao_.history_frames(), 2u);
  // The changed setting costs one frame of history; the next, under the same fade, builds again.
  settings_.fade = 40;
  Frame(0, &still);
  EXPECT_EQ(gtao_.history_frames(), 2u) << "under another fade";
  Frame(0, &still);
  EXPECT_EQ(gtao_.history_frames(), 3u);
  Frame(0, nullptr);
  EXPECT_EQ(gtao_.history_frames(), 3u) << "without a camera to follow";
}

}  // namespace
}  // namespace prismark
