/*
 * Gives a Scope small test pictures, lets it draw on the GPU and reads single pixels back.
 * Remember stores a world picture with the camera it was seen from; a later Apply draws over a
 * plain blue zoomed picture, which stays in the lens while the remembered world, turned for the
 * present camera, surrounds it. Project works out on the CPU where a marker must land, so the
 * drawn result is checked against separate arithmetic.
 */
#include "prismark/scene/scope/scope.h"

#include <gmock/gmock.h>

#include <cmath>

#include "tests/support/gfx/gfx_test.h"

namespace prismark {
namespace {

using test::Float4;
using test::Image;
using test::Rgba8;

constexpr uint32_t kWidth = 1280, kHeight = 720;
// The lens is 216 px in radius and the rim adds 12.96 px, so the surroundings begin about 229 px
// from the centre.
constexpr float kLens = 216, kRim = 0.018f * kHeight;
constexpr Rgba8 kZoomed{40, 60, 200, 255}, kWorld{60, 170, 60, 255}, kMarker{240, 20, 20, 255};

// Turned by the angle to the right about the vertical.
ScopeCamera Turned(float radians) {
  const float c = std::cos(radians), s = std::sin(radians);
  return {.right = {c, 0, -s}, .up = {0, 1, 0}, .back = {s, 0, c}, .tan_half_fov = 0.5f};
}

// Where a direction in the world stands in the picture of that camera.
std::array<float, 2> Project(const ScopeCamera& camera, std::array<float, 3> d) {
  const auto dot = [&](const std::array<float, 3>& axis) {
    return axis[0] * d[0] + axis[1] * d[1] + axis[2] * d[2];
  };
  const float ahead = -dot(camera.back), aspect = float(kWidth) / kHeight;
  const float x = dot(camera.right) / ahead / (camera.tan_half_fov * aspect),
              y = dot(camera.up) / ahead / camera.tan_half_fov;
  return {(x * 0.5f + 0.5f) * kWidth, (0.5f - y * 0.5f) * kHeight};
}

// Whether the colour is mostly that one channel.
bool Is(const Rgba8& pixel, int channel) {
  for (int c = 0; c < 3; ++c) {
    if (c != channel && pixel[c] * 2 > pixel[channel]) return false;
  }
  // Black passes the loop, since 0 is not greater than 0; this lower limit is what rejects it.
  return pixel[channel] > 40;
}

class ScopeTest : public test::GfxTest {
 protected:
  void Remember(const Image<Rgba8>& world, const ScopeCamera& camera,
                gfx::Texture* depth = nullptr) {
    const auto picture = Upload(world);
    const float mask[2] = {1, 1};
    scope_.Remember(device(), context(), picture, camera, depth ? depth->shader_view() : nullptr,
                    mask);
  }
  Image<Rgba8> Apply(const ScopeCamera& camera) {
    const auto picture = Upload(Image<Rgba8>(kWidth, kHeight, kZoomed));
    scope_.Apply(device(), context(), picture, picture->target_view(), camera);
    return Read(picture.get());
  }

  Scope scope_;
};

TEST_F(ScopeTest, TheLensIsRoundAndWithNothingRememberedTheRestIsBlack) {
  const Image<Rgba8> shown = Apply(Turned(0));
  for (const auto& [dx, dy] : {std::pair{1.0f, 0.0f}, {0, 1}, {-0.6f, 0.8f}}) {
    const auto at = [&](float r) {
      return shown.at(std::lround(kWidth / 2 + dx * r), std::lround(kHeight / 2 + dy * r));
    };
    EXPECT_EQ(at(0.8f * kLens - 2), kZoomed) << dx << ' ' << dy;
    // Two pixels inside the edge the blue still dominates but is no longer exact, so some shading
    // must set in beyond 0.8 of the radius.
    EXPECT_TRUE(Is(at(kLens - 2), 2));
    EXPECT_NE(at(kLens - 2), kZoomed);
    EXPECT_EQ(at(kLens + kRim + 2), (Rgba8{0, 0, 0, 255}));
  }
  EXPECT_EQ(shown.at(3, 3), (Rgba8{0, 0, 0, 255}));
}

TEST_F(ScopeTest, TheWorldAroundTurnsWithTheCameraAndFillsTheWeaponsGap) {
  // A marker straight ahead, to the left of the lens, in the world before the scope.
  const ScopeCamera then = Turned(0);
  const std::array<float, 3> marker{-0.45f, 0.1f, -1};
  const auto [mx, my] = Project(then, marker);
  Remember(Image<Rgba8>(kWidth, kHeight,
                        [&](uint32_t x, uint32_t y) {
                          return std::abs(x - mx) < 40 && std::abs(y - my) < 40 ? kMarker : kWorld;
                        }),
           then);
  // The view's ahead now leans towards +x, which slides the marker left from about (316, 288) to
  // (206, 283).
  const ScopeCamera now = Turned(-0.12f);
  const auto [nx, ny] = Project(now, marker);
  ASSERT_GT(std::hypot(nx - kWidth / 2.0f, ny - kHeight / 2.0f), kLens + 80);
  // The marker reaches 40 px each way, so a shift of over 60 leaves plain world at its old centre.
  ASSERT_GT(std::abs(nx - mx), 60);
  const Image<Rgba8> shown = Apply(now);
  EXPECT_TRUE(Is(shown.at(nx, ny), 0));
  EXPECT_TRUE(Is(shown.at(mx, my), 1));
  // This pixel looks past the right edge of the remembered picture, at about 1.15 where the edge
  // is 1, and must still get the world's colour, not black.
  EXPECT_TRUE(Is(shown.at(kWidth - 60, 60), 1));
  EXPECT_EQ(shown.at(kWidth / 2, kHeight / 2), kZoomed);

  // The weapon stands nearer than 3 m, at the bottom right; its colour is not the world's.
  const auto is_weapon = [](uint32_t x, uint32_t y) { return x > 900 && y > 500; };
  const auto depth = UploadFloats(Image<Float4>(kWidth, kHeight,
                                                [&](uint32_t x, uint32_t y) {
                                                  return Float4{is_weapon(x, y) ? 0.1f : 0.001f};
                                                }),
                                  gfx::Format::R32_FLOAT);
  Remember(Image<Rgba8>(kWidth, kHeight,
                        [&](uint32_t x, uint32_t y) {
                          return is_weapon(x, y) ? Rgba8{0, 0, 0, 255} : kWorld;
                        }),
           then, depth);
  const Image<Rgba8> filled = Apply(then);
  // The camera has not turned, so green at these points, all within the weapon's rectangle and
  // outside the rim, can only come from filling the gap.
  for (const auto& [x, y] : {std::pair{1100, 620}, {1250, 700}, {920, 520}}) {
    EXPECT_TRUE(Is(filled.at(x, y), 1)) << x << ' ' << y;
  }
}

}  // namespace
}  // namespace prismark
