#include "prismark/scene/night/night.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "tests/support/gfx/gfx_test.h"

namespace prismark {
namespace {

using test::Float4;
using test::Image;
using test::Rgba8;

constexpr uint32_t kSide = 64;
constexpr Rgba8 kGrey{128, 128, 128, 200};

// What the look does to the grey, by hand: moonlight, then the haze's dark sky over it.
Rgba8 Expected(float haze) {
  const float lin = std::pow(128 / 255.0f, 2.2f);
  const std::array<float, 3> moon_tint{0.55f, 0.72f, 1}, dark{0.004f, 0.009f, 0.024f},
      dark_tint{0.6f, 0.75f, 1};
  Rgba8 out{0, 0, 0, kGrey[3]};
  for (int c = 0; c < 3; ++c) {
    const float moon = lin * moon_tint[c] * 0.2f;
    const float sky = dark[c] + lin * 0.03f * dark_tint[c];
    out[c] =
        static_cast<uint8_t>(std::lround(255 * std::pow(moon + (sky - moon) * haze, 1 / 2.2f)));
  }
  return out;
}

testing::Matcher<Rgba8> Near(Rgba8 expected) {
  using testing::AllOf, testing::Ge, testing::Le;
  std::vector<testing::Matcher<uint8_t>> each;
  for (const uint8_t value : expected) each.push_back(AllOf(Ge(value - 1), Le(value + 1)));
  return testing::ElementsAreArray(each);
}

using Vec3 = std::array<float, 3>;

float Dot(Vec3 a, Vec3 b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3 Normal(Vec3 v) {
  const float length = std::sqrt(Dot(v, v));
  return {v[0] / length, v[1] / length, v[2] / length};
}
Vec3 Cross(Vec3 a, Vec3 b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// A camera at the origin with level sides; `tan_half` is the tangent of half its view across.
struct View {
  View(Vec3 look, float tan_half)
      : ahead(Normal(look)),
        right(Normal({ahead[2], 0, -ahead[0]})),
        up(Cross(ahead, right)),
        tan_half(tan_half) {}

  // Where a direction lands in a square picture of `side` pixels, whose top left pixel is (0, 0).
  std::array<float, 2> Pixel(Vec3 direction, uint32_t side) const {
    const float depth = Dot(direction, ahead);
    const float x = Dot(direction, right) / depth / tan_half;
    const float y = Dot(direction, up) / depth / tan_half;
    return {(x + 1) / 2 * side - 0.5f, (1 - y) / 2 * side - 0.5f};
  }
  Vec3 Direction(std::array<float, 2> pixel, uint32_t side) const {
    const float x = (pixel[0] + 0.5f) / side * 2 - 1, y = 1 - (pixel[1] + 0.5f) / side * 2;
    Vec3 direction;
    for (int i = 0; i < 3; ++i) direction[i] = (right[i] * x + up[i] * y) * tan_half + ahead[i];
    return direction;
  }

  Vec3 ahead, right, up;
  float tan_half;
};

constexpr Rgba8 kClearDay{60, 110, 230, 255}, kCloudyDay{200, 200, 200, 255};

// A point of light over what the sky is without its stars.
struct Star {
  std::array<float, 2> place;
  int strength;
};

// The centres of the sharp peaks of `sky` over `without` that gain at least `least` in the sum of
// the channels.
std::vector<Star> Peaks(const Image<Rgba8>& sky, const Image<Rgba8>& without, int least) {
  const Image<int> gain(sky.width, sky.height, [&](uint32_t x, uint32_t y) {
    int sum = 0;
    for (int c = 0; c < 3; ++c) sum += sky.at(x, y)[c] - without.at(x, y)[c];
    return sum;
  });
  std::vector<Star> stars;
  for (uint32_t y = 1; y + 1 < sky.height; ++y) {
    for (uint32_t x = 1; x + 1 < sky.width; ++x) {
      const int top = gain.at(x, y);
      float weight = 0, sum_x = 0, sum_y = 0;
      bool is_peak = top >= least;
      for (uint32_t ny = y - 1; ny <= y + 1; ++ny) {
        for (uint32_t nx = x - 1; nx <= x + 1; ++nx) {
          const int around = gain.at(nx, ny);
          is_peak &= around < top || (nx == x && ny == y) ||
                     (around == top && ny * 1000 + nx > y * 1000 + x);
          weight += around;
          sum_x += around * static_cast<float>(nx);
          sum_y += around * static_cast<float>(ny);
        }
      }
      if (is_peak) stars.push_back({{sum_x / weight, sum_y / weight}, top});
    }
  }
  return stars;
}

class NightTest : public test::GfxTest {
 protected:
  // The sky over a day's sky of one colour.
  Image<Rgba8> Sky(const View& view, Rgba8 day, uint32_t side, const NightSettings& settings = {}) {
    depth_ = UploadFloats(Image<Float4>(side, side, Float4{0}), gfx::Format::R32_FLOAT);
    NightFrame frame{.depth = depth_->shader_view(), .has_camera = true, .to_ndc = {2, -2, -1, 1}};
    for (int row = 0; row < 3; ++row) {
      frame.world_from_clip[row] = {view.right[row] * view.tan_half, view.up[row] * view.tan_half,
                                    view.ahead[row]};
    }
    const auto color = Upload(Image<Rgba8>(side, side, day));
    night_.Apply(device(), context(), color, color->target_view(), frame, settings);
    return Read(color);
  }

  // A camera at the origin that looks along z, 90 degrees across, at a wall 10 m away.
  NightFrame WithCamera(float wall_distance = 10) {
    depth_ = UploadFloats(Image<Float4>(kSide, kSide, Float4{0.1f / wall_distance}),
                          gfx::Format::R32_FLOAT);
    return {.depth = depth_->shader_view(),
            .has_camera = true,
            .to_ndc = {2, -2, -1, 1},
            .world_from_clip = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}};
  }

  Image<Rgba8> Apply(const NightFrame& frame, const NightSettings& settings = {}) {
    const auto color = Upload(Image<Rgba8>(kSide, kSide, kGrey));
    night_.Apply(device(), context(), color, color->target_view(), frame, settings);
    return Read(color);
  }

  // The layer of the game's effects, of the picture's size, with that colour in a small square.
  gfx::TextureView* Effects(Float4 colour) {
    effects_ =
        device()->CreateTexture({.width = kSide,
                                 .height = kSide,
                                 .mip_levels = 0,
                                 .format = gfx::Format::RGBA32_FLOAT,
                                 .bind = gfx::Bind::kShaderResource | gfx::Bind::kRenderTarget});
    const Image<Float4> layer(kSide, kSide, [&](uint32_t x, uint32_t y) {
      return x >= 38 && x < 42 && y >= 30 && y < 34 ? colour : Float4{};
    });
    context()->UpdateTexture(effects_, {}, gfx::TextureData{gfx::AsBytes(layer.texels)});
    context()->GenerateMips(effects_);
    return effects_->shader_view();
  }

  Night night_;
  gfx::Ref<gfx::Texture> depth_, effects_;
};

TEST_F(NightTest, TurnsGreyIntoMoonlightAndTheDistanceIntoHaze) {
  const Image<Rgba8> bare = Apply({});
  EXPECT_THAT(bare.at(3, 40), Near({47, 53, 62, kGrey[3]}));
  EXPECT_THAT(bare.texels, testing::Each(bare.at(0, 0)));

  for (const float distance : {70.0f, 700.0f, 3000.0f}) {
    const Image<Rgba8> hazy = Apply(WithCamera(distance));
    EXPECT_THAT(hazy.at(40, 20), Near(Expected(1 - std::exp(-distance / 700)))) << distance;
  }
  const NightSettings thick{.haze = 70};
  EXPECT_THAT(Apply(WithCamera(70), thick).at(40, 20), Near(Expected(1 - std::exp(-1.0f))));
}

TEST_F(NightTest, ALampLightsOnlyWhatItsRangeAndConeReach) {
  const Image<Rgba8> unlit = Apply(WithCamera());
  // 1 m before the wall's middle: it reaches 2.8 m across the wall, 9 pixels.
  const NightLight all_round{.position = {0, 0, 9}, .range = 3, .color = {4, 3, 2}};
  NightFrame frame = WithCamera();
  frame.lights = std::span(&all_round, 1);
  const Image<Rgba8> lit = Apply(frame);
  EXPECT_GT(lit.at(32, 32)[0], unlit.at(32, 32)[0] + 20);
  EXPECT_GT(lit.at(32, 32)[0], lit.at(32, 32)[2]);
  for (const auto& [x, y] : {std::pair{32, 44}, {45, 32}, {20, 20}, {2, 60}}) {
    EXPECT_EQ(lit.at(x, y), unlit.at(x, y)) << x << ' ' << y;
  }

  // A spot that shines away from the wall, and one that shines at it.
  NightLight away = all_round, at_it = all_round;
  away.direction = {0, 0, -1};
  at_it.direction = {0, 0, 1};
  away.cos_outer = at_it.cos_outer = 0.9f;
  away.cos_inner = at_it.cos_inner = 0.95f;
  frame.lights = std::span(&away, 1);
  EXPECT_EQ(Apply(frame), unlit);
  frame.lights = std::span(&at_it, 1);
  EXPECT_GT(Apply(frame).at(32, 32)[0], unlit.at(32, 32)[0] + 20);

  // Without the lamps, none.
  frame.lights = std::span(&all_round, 1);
  EXPECT_EQ(Apply(frame, {.lamps = 0}), unlit);
}

TEST_F(NightTest, AnOrangeFlashLightsTheGroundAndGreySmokeDoesNot) {
  const Image<Rgba8> dark = Apply(WithCamera());
  NightFrame frame = WithCamera();
  frame.effects = Effects({30, 15, 3, 1});
  const Image<Rgba8> flash = Apply(frame);
  frame.effects = Effects({1.2f, 1.2f, 1.2f, 1});
  const Image<Rgba8> smoke = Apply(frame);
  // Beside the flash, on the wall 10 m away.
  for (const auto& [x, y] : {std::pair{48, 32}, {40, 22}}) {
    EXPECT_GT(flash.at(x, y)[0], dark.at(x, y)[0] + 10) << x << ' ' << y;
    EXPECT_GT(flash.at(x, y)[0], flash.at(x, y)[2]);
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(smoke.at(x, y)[c], dark.at(x, y)[c], 1) << x << ' ' << y;
  }
  EXPECT_EQ(flash.at(2, 62), dark.at(2, 62));
}

// Looking at the moon, 11.4 degrees across, over a clear or a cloudy day sky.
TEST_F(NightTest, TheMoonStandsWhereItsDirectionProjectsInAClearSky) {
  const View moon({-0.55f, 0.38f, 0.74f}, /*tan_half=*/0.1f);
  const Image<Rgba8> clear = Sky(moon, kClearDay, kSide), cloudy = Sky(moon, kCloudyDay, kSide);
  // The moon's disc is 6 pixels across, in the middle.
  EXPECT_GT(clear.at(32, 32)[0], 150);
  EXPECT_GT(clear.at(32, 32)[2], clear.at(32, 32)[0]);
  EXPECT_LT(clear.at(32, 42)[0], 60);
  EXPECT_LT(clear.at(10, 50)[0], 60);
  EXPECT_LT(cloudy.at(32, 32)[0], clear.at(32, 32)[0] - 40);
}

// 20 degrees across, away from the moon, before and after a turn of 4 degrees to the right.
TEST_F(NightTest, TheStarsStayInTheirPlacesInTheSkyAsTheCameraTurns) {
  constexpr uint32_t kStarSide = 128;
  constexpr float kTan = 0.1763f, kTurn = 4 * std::numbers::pi_v<float> / 180;
  const Vec3 look{0.6f, 0.45f, -0.66f};
  const View before(look, kTan),
      after({look[0] * std::cos(kTurn) - look[2] * std::sin(kTurn), look[1],
             look[0] * std::sin(kTurn) + look[2] * std::cos(kTurn)},
            kTan);
  const auto stars = [&](const View& view, Rgba8 day, int least) {
    return Peaks(Sky(view, day, kStarSide, {}), Sky(view, day, kStarSide, {.sky = 0}), least);
  };
  // A bright star that lands between pixels after the turn may stand out less.
  const std::vector<Star> seen = stars(before, kClearDay, 100),
                          turned = stars(after, kClearDay, 100),
                          turned_faintly = stars(after, kClearDay, 40);
  ASSERT_GE(seen.size(), 10u);

  const auto near = [](const std::vector<Star>& stars, std::array<float, 2> place) {
    return std::ranges::any_of(stars, [&](const Star& star) {
      return std::hypot(star.place[0] - place[0], star.place[1] - place[1]) < 1.2f;
    });
  };
  int still_in_view = 0, found = 0, fixed_to_screen = 0;
  for (const Star& star : seen) {
    fixed_to_screen += near(turned, star.place);
    const auto place = after.Pixel(before.Direction(star.place, kStarSide), kStarSide);
    if (std::ranges::any_of(place, [](float p) { return p < 3 || p > kStarSide - 4; })) continue;
    ++still_in_view;
    found += near(turned_faintly, place);
  }
  EXPECT_GE(still_in_view, 8);
  EXPECT_GE(found, still_in_view * 19 / 20);
  EXPECT_LE(fixed_to_screen, static_cast<int>(seen.size()) / 5);

  // The day's clouds dim nearly all of them below the bar.
  EXPECT_LE(stars(before, kCloudyDay, 100).size(), seen.size() / 10);
}

TEST_F(NightTest, ABulbGlowsUnlessSomethingNearerHidesIt) {
  const NightSprite bulb{
      .center = {0.5f, 0.5f}, .radius = {0.1f, 0.1f}, .depth = 0.1f / 20, .color = {1, 0.8f, 0.5f}};
  NightFrame frame = WithCamera(/*wall_distance=*/30);
  const Image<Rgba8> dark = Apply(frame);
  frame.sprites = std::span(&bulb, 1);
  const Image<Rgba8> shown = Apply(frame);
  EXPECT_GT(shown.at(32, 32)[0], 200);
  EXPECT_EQ(shown.at(32, 50), dark.at(32, 50));

  NightFrame behind_wall = WithCamera(/*wall_distance=*/10);
  const Image<Rgba8> wall = Apply(behind_wall);
  behind_wall.sprites = std::span(&bulb, 1);
  EXPECT_EQ(Apply(behind_wall), wall);
}

}  // namespace
}  // namespace prismark
