/*
 * Checks the indirect lighting against a small scene that is ray cast on the CPU: Cast finds the
 * surface behind a pixel, and from it come the depth and colour textures as well as the choice of
 * pixels to measure. SsgiTest draws one frame per run with a fresh Ssgi and compares it with
 * before_. SsgiFramesTest keeps one Ssgi over several frames, and its tests change inputs or
 * settings in between to see when history builds and when a frame is refused.
 */
#include "prismark/scene/ssgi/ssgi.h"

#include <fmt/format.h>
#include <gmock/gmock.h>

#include <cmath>
#include <functional>

#include "tests/support/gfx/gfx_test.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_state.h"

namespace prismark {
namespace {

using test::Float4;
using test::Image;
using test::Rgba8;

constexpr uint32_t kWidth = 160, kHeight = 96;
constexpr float kFloorY = -1.5f, kWallX = -1, kWallTop = 1, kWallFrom = 2, kWallTo = 30;
constexpr Rgba8 kFloorColour{150, 150, 150, 70}, kWallColour{230, 20, 20, 70},
    kSkyColour{90, 120, 200, 70};

// The distance w runs along the view's axis, not along the ray, so z equals it. For the sky w and
// the position stay 0, which must not be taken for a surface at the eye.
struct Hit {
  enum { kSky, kFloor, kWall, kScreen } surface = kSky;
  float w = 0;
  float x = 0, y = 0, z = 0;
};

// Between the wall and the floor to its right, as high as the wall.
constexpr float kScreenX = -0.6f, kScreenFrom = 3, kScreenTo = 10;

// A white floor 1.5 m below the eye, and, when there is one, a red wall to the left that faces the
// view's axis, and a grey screen before it.
Hit Cast(uint32_t px, uint32_t py, bool has_wall, bool has_screen = false) {
  // The ray goes through the pixel's centre and advances 1 along the axis per unit of t. The
  // height is scaled by 96/160, so the bottom row has a dy of about -0.594 and meets the floor at
  // 1.5 / 0.594, about 2.53.
  const float dx = (px + 0.5f) / kWidth * 2 - 1,
              dy = (1 - (py + 0.5f) / kHeight * 2) * kHeight / kWidth;
  Hit hit;
  if (dy < 0) hit = {Hit::kFloor, kFloorY / dy};
  if (has_wall && dx < 0) {
    const float t = kWallX / dx, y = dy * t;
    // The sky has to be asked for by name: its w is 0, so t < hit.w alone would never let the wall
    // stand in front of it.
    if (t >= kWallFrom && t <= kWallTo && y >= kFloorY && y <= kWallTop &&
        (hit.surface == Hit::kSky || t < hit.w)) {
      hit = {Hit::kWall, t};
    }
  }
  if (has_screen && dx < 0) {
    const float t = kScreenX / dx, y = dy * t;
    if (t >= kScreenFrom && t <= kScreenTo && y >= kFloorY && y <= kWallTop &&
        (hit.surface == Hit::kSky || t < hit.w)) {
      hit = {Hit::kScreen, t};
    }
  }
  hit.x = dx * hit.w, hit.y = dy * hit.w, hit.z = hit.w;
  return hit;
}

Rgba8 ColourOf(const Hit& hit) {
  return hit.surface == Hit::kFloor || hit.surface == Hit::kScreen ? kFloorColour
         : hit.surface == Hit::kWall                               ? kWallColour
                                                                   : kSkyColour;
}

float Linear(uint8_t value) { return std::pow(value / 255.0f, 2.2f); }

// The game's depth: 0.1 over the distance, the sky 0.
constexpr GtaoProjection kProjection{1, kWidth / float(kHeight), 0, 0, 1, -0.1f};

// The game's depth of the scene that Cast sees.
Image<Float4> Depths(bool has_wall, bool has_screen = false) {
  return Image<Float4>(kWidth, kHeight, [&](uint32_t x, uint32_t y) {
    const Hit hit = Cast(x, y, has_wall, has_screen);
    // The sky's w of 0 must not reach the division. A surface at 2.5 gets a depth of 0.04.
    return Float4{hit.surface == Hit::kSky ? 0 : 0.1f / hit.w};
  });
}

// The whole of both targets.
Ssgi::Inputs WholePicture(gfx::Texture* depth, gfx::Texture* color) {
  Ssgi::Inputs inputs;
  // These fields belong to the base, which designated initializers cannot reach through the
  // derived type, hence the assignment to the base part alone.
  static_cast<SceneInputs&>(inputs) = {.depth = depth,
                                       .color = color->target_view(),
                                       .width = kWidth,
                                       .height = kHeight,
                                       .projection = kProjection,
                                       .depth_min = 1,
                                       .depth_max = 0};
  return inputs;
}

class SsgiTest : public test::GfxTest {
 protected:
  Image<Rgba8> Run(bool has_wall, SsgiSettings settings = {.temporal = false},
                   bool has_screen = false) {
    // Reddening compares with before_, so a result has to be measured before the next Run replaces
    // it.
    before_ = Image<Rgba8>(kWidth, kHeight, [&](uint32_t x, uint32_t y) {
      return ColourOf(Cast(x, y, has_wall, has_screen));
    });
    const auto depth =
        UploadFloats(Depths(has_wall, has_screen), gfx::Format::D32_FLOAT_S8X24_UINT);
    const auto color = Upload(before_);
    Ssgi ssgi;
    EXPECT_TRUE(ssgi.Initialize(device()));
    ssgi.Configure(settings);
    EXPECT_TRUE(ssgi.Apply(context(), WholePicture(depth, color)));
    return Read(color.get());
  }

  // The mean gain of red over green on the floor where the test holds, in 1/255.
  double Reddening(const Image<Rgba8>& after, bool has_wall,
                   const std::function<bool(const Hit&)>& wanted, bool has_screen = false) const {
    double sum = 0;
    int count = 0;
    for (uint32_t y = 0; y < kHeight; ++y) {
      for (uint32_t x = 0; x < kWidth; ++x) {
        const Hit hit = Cast(x, y, has_wall, has_screen);
        if (hit.surface != Hit::kFloor || !wanted(hit)) continue;
        // Subtracting green's gain cancels an even brightening: 20 more red and 5 more green count
        // as 15.
        sum +=
            (after.at(x, y)[0] - before_.at(x, y)[0]) - (after.at(x, y)[1] - before_.at(x, y)[1]);
        ++count;
      }
    }
    // A band with hardly any floor in it would prove little, so it fails here.
    EXPECT_GT(count, 8);
    return count ? sum / count : 0;
  }

  Image<Rgba8> before_{1, 1};
};

TEST(SsgiSettings, AFlagThatIsNoNumberIsTakenAsTheLowestOfItsRange) {
  // NaN compares false with everything, and std::clamp returns it unchanged, so the lower bound
  // has to be chosen for it explicitly.
  const test::ScopedFlag flags[] = {{"native_gi_intensity", "nan"}, {"native_gi_albedo", "nan"},
                                    {"native_gi_occlusion", "nan"}, {"native_gi_ambient", "nan"},
                                    {"native_gi_gamma", "nan"},     {"native_gi_sunlit", "-inf"}};
  const SsgiSettings settings = SsgiSettings::FromCvars();
  EXPECT_THAT((std::array{settings.intensity, settings.albedo, settings.occlusion, settings.ambient,
                          settings.gamma, settings.sunlit}),
              testing::ElementsAre(0, 0.05f, 0, 0.01f, 1, 0));
}

TEST_F(SsgiTest, ARedWallReddensTheFloorBesideItLessWithDistance) {
  const Image<Rgba8> after = Run(/*has_wall=*/true);
  const auto band = [](float low_x, float high_x) {
    return
        [=](const Hit& hit) { return hit.x >= low_x && hit.x < high_x && hit.z > 4 && hit.z < 7; };
  };
  // The wall stands at x = -1, so the two bands lie 0.1 to 0.5 and 1.8 to 2.6 away from it, at the
  // same depths.
  const double near = Reddening(after, true, band(-0.9f, -0.5f));
  const double far = Reddening(after, true, band(0.8f, 1.6f));
  EXPECT_GT(near, 15);
  EXPECT_LT(far, near / 2);

  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) {
      const Rgba8 was = before_.at(x, y), is = after.at(x, y);
      if (Cast(x, y, true).surface == Hit::kSky) {
        ASSERT_EQ(is, was) << x << ' ' << y;
        continue;
      }
      ASSERT_EQ(is[3], was[3]);
      for (int c = 0; c < 3; ++c) {
        // The limit is 1.75 times the light in linear terms, so the floor's 150 may reach 194 at
        // most. The added 0.004 matters for dark channels such as the wall's 20.
        ASSERT_LE(Linear(is[c]), 1.75f * Linear(was[c]) + 0.004f) << x << ' ' << y << ' ' << c;
      }
    }
  }
}

// Marching across the picture from the floor beside the screen, the red wall lies beyond the grey
// screen, which hides it from the floor.
TEST_F(SsgiTest, AScreenBetweenWallAndFloorCutsTheBounce) {
  const auto beside = [](const Hit& hit) {
    // These points lie right of the screen at x = -0.6, and the eye is at x = 0, so the screen
    // hides none of them from view and both runs measure the same pixels.
    return hit.x >= -0.5f && hit.x < -0.2f && hit.z > 5 && hit.z < 8;
  };
  const double open = Reddening(Run(/*has_wall=*/true), true, beside);
  const double screened =
      Reddening(Run(/*has_wall=*/true, {.temporal = false}, /*has_screen=*/true), true, beside,
                /*has_screen=*/true);
  EXPECT_GT(open, 15);
  EXPECT_LT(screened, open / 4);
}

TEST_F(SsgiTest, ALonePlaneGainsNothingAndNothingChangesBeyondTheDistanceLimit) {
  const Image<Rgba8> alone = Run(/*has_wall=*/false);
  for (uint32_t i = 0; i < alone.texels.size(); ++i) {
    for (int c = 0; c < 4; ++c) ASSERT_NEAR(alone.texels[i][c], before_.texels[i][c], 1) << i;
  }

  const Image<Rgba8> limited = Run(/*has_wall=*/true, {.distance = 1, .temporal = false});
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) {
      // The margin of 5% starts the check beyond 16.8. Sky pixels have a w of 0 and so are not
      // covered by it.
      if (Cast(x, y, true).w > 16 * 1.05f) {
        ASSERT_EQ(limited.at(x, y), before_.at(x, y)) << x << ' ' << y;
      }
    }
  }
  // A run that changed nothing at all would pass the loop above.
  EXPECT_NE(limited, before_);
}

// Frames of one indirect lighting over the lit wall, each with the inputs as the test leaves them.
class SsgiFramesTest : public test::GfxTest {
 protected:
  SsgiFramesTest() {
    depth_ = UploadFloats(Depths(/*has_wall=*/true), gfx::Format::D32_FLOAT_S8X24_UINT);
    color_ = Upload(Image<Rgba8>(kWidth, kHeight, kFloorColour));
    inputs_ = WholePicture(depth_, color_);
    inputs_.reprojection = &kStill;
    inputs_.votes = 2;
    inputs_.voters = 4;
    EXPECT_TRUE(ssgi_.Initialize(device()));
  }

  bool Frame() {
    ssgi_.Configure(settings_);
    inputs_.frame = frame_++;
    return ssgi_.Apply(context(), inputs_);
  }

  static constexpr Mat4d kStill{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  gfx::Ref<gfx::Texture> depth_, color_;
  Ssgi::Inputs inputs_;
  SsgiSettings settings_;
  int64_t frame_ = 7;
  Ssgi ssgi_;
};

// Two agreeing draws of four are enough here, where the ambient occlusion asks for three.
TEST_F(SsgiFramesTest, BuildsOnlyOnTheFrameJustBeforeUnderTheSameSettings) {
  ASSERT_TRUE(Frame());
  ASSERT_TRUE(Frame());
  EXPECT_EQ(ssgi_.history_frames(), 1u);
  // The frames so far were 7 and 8; this makes the next one 10, which has no frame just before it.
  ++frame_;
  Frame();
  EXPECT_EQ(ssgi_.history_frames(), 1u) << "after a frame that it did not see";
  Frame();
  EXPECT_EQ(ssgi_.history_frames(), 2u);
  settings_.gamma = 2.4f;
  // The change costs one frame of history; the next, under equal settings, builds again.
  Frame();
  EXPECT_EQ(ssgi_.history_frames(), 2u) << "under another gamma";
  Frame();
  EXPECT_EQ(ssgi_.history_frames(), 3u);
  inputs_.voters = 5;
  Frame();
  EXPECT_EQ(ssgi_.history_frames(), 3u) << "when most draws disagree";
  inputs_.voters = 4;
  settings_.upscaler_temporal = true;
  // It takes two frames: the first differs in settings from the one before it and might not build
  // for that reason alone, while the second shows that the flag itself stops it.
  Frame();
  Frame();
  EXPECT_EQ(ssgi_.history_frames(), 3u) << "while the upscaler keeps the history";
}

TEST_F(SsgiFramesTest, SaysOnceWhyAFrameGoesWithoutAndTakesTheNextGoodOne) {
  const auto many_samples = device()->CreateTexture({.name = "Test multisampled colour",
                                                     .width = kWidth,
                                                     .height = kHeight,
                                                     .samples = 4,
                                                     .format = gfx::Format::RGBA8_UNORM,
                                                     .bind = gfx::Bind::kRenderTarget});
  ASSERT_NE(many_samples, nullptr);
  const Ssgi::Inputs good = inputs_;
  const struct {
    std::function<void(Ssgi::Inputs&)> spoil;
    const char* reason;
  } kRefusals[] = {
      {[](auto& in) { in.depth = nullptr; }, "no depth or colour target"},
      {[&](auto& in) { in.color_texture = many_samples; }, "the colour target is multisampled"},
      {[](auto& in) { in.height = 15; }, "the picture is not inside the depth and colour targets"},
      {[](auto& in) { in.x = 1; }, "the picture is not inside the depth and colour targets"},
      {[](auto& in) { in.projection = {}; }, "no camera"},
      {[](auto& in) { in.depth_min = in.depth_max = NAN; }, "the viewport's depth range is empty"},
  };
  for (const auto& [spoil, reason] : kRefusals) {
    const test::LogCapture log;
    Ssgi ssgi;
    ASSERT_TRUE(ssgi.Initialize(device()));
    Ssgi::Inputs spoilt = good;
    spoil(spoilt);
    EXPECT_FALSE(ssgi.Apply(context(), spoilt));
    // Empty inputs are refused as well, and the counts below show that this second refusal by the
    // same Ssgi adds no line, whatever its reason.
    EXPECT_FALSE(ssgi.Apply(context(), {}));
    EXPECT_EQ(log.Count("none this frame (logged once)"), 1) << reason;
    EXPECT_EQ(log.Count(fmt::format("[prismark] global illumination: {}: none this frame", reason)),
              1);
  }
  // This has to come before the accepted frame below, which has color_ as its target.
  EXPECT_TRUE(Read(color_.get()) == Image<Rgba8>(kWidth, kHeight, kFloorColour));

  Ssgi::Inputs smallest = good;
  smallest.width = smallest.height = 16;
  EXPECT_TRUE(ssgi_.Apply(context(), smallest));
  // Switched off by its mode, the effect returns false as a refusal does, but logs nothing.
  settings_.mode = 0;
  const test::LogCapture log;
  EXPECT_FALSE(Frame());
  EXPECT_TRUE(log.lines().empty());
}

}  // namespace
}  // namespace prismark
