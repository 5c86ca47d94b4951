#include "prismark/scene/night/night.h"

#include <gmock/gmock.h>

#include <cmath>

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

class NightTest : public test::GfxTest {
 protected:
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
  const auto normal = [](std::array<float, 3> v) {
    const float length = std::hypot(v[0], v[1], v[2]);
    return std::array{v[0] / length, v[1] / length, v[2] / length};
  };
  const std::array<float, 3> ahead = normal({-0.55f, 0.38f, 0.74f});
  const std::array<float, 3> right = normal({ahead[2], 0, -ahead[0]});
  const std::array<float, 3> up{ahead[1] * right[2] - ahead[2] * right[1],
                                ahead[2] * right[0] - ahead[0] * right[2],
                                ahead[0] * right[1] - ahead[1] * right[0]};
  constexpr float kTan = 0.1f;
  NightFrame frame = WithCamera();
  depth_ = UploadFloats(Image<Float4>(kSide, kSide, Float4{0}), gfx::Format::R32_FLOAT);
  frame.depth = depth_->shader_view();
  for (int row = 0; row < 3; ++row) {
    frame.world_from_clip[row] = {right[row] * kTan, up[row] * kTan, ahead[row]};
  }
  const auto sky = [&](Rgba8 day) {
    const auto color = Upload(Image<Rgba8>(kSide, kSide, day));
    night_.Apply(device(), context(), color, color->target_view(), frame, {});
    return Read(color.get());
  };
  const Image<Rgba8> clear = sky({60, 110, 230, 255}), cloudy = sky({200, 200, 200, 255});
  // The moon's disc is 6 pixels across, in the middle.
  EXPECT_GT(clear.at(32, 32)[0], 150);
  EXPECT_GT(clear.at(32, 32)[2], clear.at(32, 32)[0]);
  EXPECT_LT(clear.at(32, 42)[0], 60);
  EXPECT_LT(clear.at(10, 50)[0], 60);
  EXPECT_LT(cloudy.at(32, 32)[0], clear.at(32, 32)[0] - 40);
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
