#include "prismark/scene/ssgi/ssgi.h"

#include <gmock/gmock.h>

#include <cmath>
#include <functional>

#include "tests/support/gfx/gfx_test.h"

namespace prismark {
namespace {

using test::Float4;
using test::Image;
using test::Rgba8;

constexpr uint32_t kWidth = 160, kHeight = 96;
constexpr float kFloorY = -1.5f, kWallX = -1, kWallTop = 1, kWallFrom = 2, kWallTo = 30;
constexpr Rgba8 kFloorColour{150, 150, 150, 70}, kWallColour{230, 20, 20, 70},
    kSkyColour{90, 120, 200, 70};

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
  const float dx = (px + 0.5f) / kWidth * 2 - 1,
              dy = (1 - (py + 0.5f) / kHeight * 2) * kHeight / kWidth;
  Hit hit;
  if (dy < 0) hit = {Hit::kFloor, kFloorY / dy};
  if (has_wall && dx < 0) {
    const float t = kWallX / dx, y = dy * t;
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

class SsgiTest : public test::GfxTest {
 protected:
  Image<Rgba8> Run(bool has_wall, SsgiSettings settings = {.temporal = false},
                   bool has_screen = false) {
    const Image<Float4> depths(kWidth, kHeight, [&](uint32_t x, uint32_t y) {
      const Hit hit = Cast(x, y, has_wall, has_screen);
      return Float4{hit.surface == Hit::kSky ? 0 : 0.1f / hit.w};
    });
    before_ = Image<Rgba8>(kWidth, kHeight, [&](uint32_t x, uint32_t y) {
      return ColourOf(Cast(x, y, has_wall, has_screen));
    });
    const auto depth = UploadFloats(depths, gfx::Format::D32_FLOAT_S8X24_UINT);
    const auto color = Upload(before_);
    Ssgi ssgi;
    EXPECT_TRUE(ssgi.Initialize(device()));
    ssgi.Configure(settings);
    Ssgi::Inputs inputs;
    static_cast<SceneInputs&>(inputs) = {.depth = depth,
                                         .color = color->target_view(),
                                         .width = kWidth,
                                         .height = kHeight,
                                         .projection = kProjection,
                                         .depth_min = 1,
                                         .depth_max = 0};
    EXPECT_TRUE(ssgi.Apply(context(), inputs));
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
        sum +=
            (after.at(x, y)[0] - before_.at(x, y)[0]) - (after.at(x, y)[1] - before_.at(x, y)[1]);
        ++count;
      }
    }
    EXPECT_GT(count, 8);
    return count ? sum / count : 0;
  }

  Image<Rgba8> before_{1, 1};
};

TEST_F(SsgiTest, ARedWallReddensTheFloorBesideItLessWithDistance) {
  const Image<Rgba8> after = Run(/*has_wall=*/true);
  const auto band = [](float low_x, float high_x) {
    return
        [=](const Hit& hit) { return hit.x >= low_x && hit.x < high_x && hit.z > 4 && hit.z < 7; };
  };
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
        ASSERT_LE(Linear(is[c]), 1.75f * Linear(was[c]) + 0.004f) << x << ' ' << y << ' ' << c;
      }
    }
  }
}

// Marching across the picture from the floor beside the screen, the red wall lies beyond the grey
// screen, which hides it from the floor.
TEST_F(SsgiTest, AScreenBetweenWallAndFloorCutsTheBounce) {
  const auto beside = [](const Hit& hit) {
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
      if (Cast(x, y, true).w > 16 * 1.05f) {
        ASSERT_EQ(limited.at(x, y), before_.at(x, y)) << x << ' ' << y;
      }
    }
  }
  EXPECT_NE(limited, before_);
}

}  // namespace
}  // namespace prismark
