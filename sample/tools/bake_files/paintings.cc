/*
 * Computes the larger pictures texel by texel from noise and the island's terrain functions. A
 * seascape picks its light by the hour, then sends points above the horizon through the sky and
 * its ridges, and points below through the sea, which mirrors that same view. The minimap instead
 * turns texels into world positions and colours them by height, ground and slope.
 */
#include "sample/tools/bake_files/paintings.h"

#include "sample/island/island.h"
#include "sample/maths/noise.h"

namespace sample {
namespace {

struct Light {
  Vec3 zenith;
  Vec3 horizon;
  Vec3 sea;
  Vec3 land;
  Point sun;
};

// In the order of Hour, whose value is the index.
constexpr Light kLights[] = {
    {Rgb(0x5E86A8), Rgb(0xF4D2A6), Rgb(0x2E5C6C), Rgb(0x243F3A), {0.5f, 0.42f}},
    {Rgb(0x3C82C8), Rgb(0xCFE6F0), Rgb(0x1E7C92), Rgb(0x2F5D36), {1.2f, 0.14f}},
    {Rgb(0x27455C), Rgb(0xF0B070), Rgb(0x183742), Rgb(0x15272A), {1.3f, 0.38f}},
    {Rgb(0x111C33), Rgb(0x5C7395), Rgb(0x0E2030), Rgb(0x0A1419), {0.9f, 0.2f}},
};

constexpr float kHorizon = 0.6f;

// Places are in picture heights.
Vec3 Sky(const Light& light, float x, float y) {
  const float from_sun = Length({x - light.sun.x, y - light.sun.y, 0});
  const float cloud = SmoothStep(0.05f, 0.5f, LayeredNoise(2.5f * x, 16 * y + 40, 4));
  Vec3 color = Mix(light.zenith, light.horizon, SmoothStep(-0.1f, kHorizon, y));
  color = Mix(color, light.horizon, 0.35f * cloud + 0.6f * (1 - SmoothStep(0, 0.4f, from_sun)));
  return Mix(kCream, color, SmoothStep(0.042f, 0.046f, from_sun));
}

Vec3 AboveTheSea(const Light& light, float seed, float x, float y) {
  Vec3 color = Sky(light, x, y);
  // From far to near, so that a nearer ridge covers those behind it. The farthest keeps 70 per
  // cent of the horizon's colour, the nearest 5.
  for (const float nearness : {0.3f, 0.6f, 0.95f}) {
    const float ridge = 0.3f * (LayeredNoise(2.2f * x + seed, 30 * nearness, 5) + 0.12f);
    const float cover = SmoothStep(0, 0.002f, ridge - (kHorizon - y));
    color = Mix(color, Mix(light.horizon, light.land, nearness), cover);
  }
  return color;
}

Vec3 Sea(const Light& light, float seed, float x, float y) {
  // `distance` grows from 2.2 at the bottom edge to 16.7 at the horizon, which packs the ripples
  // closer there; the 0.06 keeps the divisor above zero.
  const float below = y - kHorizon, distance = 1 / (below + 0.06f);
  const float ripple = LayeredNoise(3 * (x - 0.9f) * distance + 200, 22 * distance, 2);
  const Vec3 mirrored =
      AboveTheSea(light, seed, x + 0.1f * below * ripple, kHorizon - below * (1 + 0.7f * ripple));
  return Mix(mirrored, light.sea, 0.3f + 1.3f * below);
}

Vec3 MapColor(float x, float z) {
  constexpr Vec3 kDeepSea = Rgb(0x1D4A60), kShallows = Rgb(0x58A9AE);
  if (Max(Abs(x), Abs(z)) > kMapSize / 2) return kDeepSea;
  const float height = TerrainHeight(x, z);
  if (height < 0) return Mix(kDeepSea, kShallows, SmoothStep(kLowestGround / 2, 0, height));
  const Ground ground = GroundAt(x, z);
  const Vec3 color = Rgb(0x6C8F45) * ground.grass + Rgb(0xE0CF9C) * ground.sand +
                     Rgb(0x8A857A) * ground.rock + Rgb(0x9A7850) * ground.road;
  return color * (0.65f + 0.6f * Saturate(Dot(TerrainNormal(x, z), kSunDirection)));
}

}  // namespace

Image PaintSeascape(uint32_t width, uint32_t height, Hour hour) {
  const Light& light = kLights[static_cast<int>(hour)];
  const float seed = 7.3f * static_cast<int>(hour);
  return Image::Paint(width, height, [&](float column, float row) {
    // Both are divided by the height, so that the sun stays round whatever the picture's shape; x
    // runs to 1.78 at 1024 by 576.
    const float x = column / height, y = row / height;
    return Extend(y < kHorizon ? AboveTheSea(light, seed, x, y) : Sea(light, seed, x, y), 1);
  });
}

Image PaintMinimap() {
  constexpr uint32_t kSide = 1024;
  constexpr float kMetres = 2048;
  // Two metres to a texel, measured at its centre, with both axes reversed: texel 0 lies at 1023
  // and texel 1023 at -1023.
  const auto world = [](uint32_t texel) { return (0.5f - (texel + 0.5f) / kSide) * kMetres; };
  return Image::Paint(kSide, kSide, [&](uint32_t x, uint32_t y) {
    return Extend(MapColor(world(x), world(y)), 1);
  });
}

Image PaintPaper(uint32_t width, uint32_t height) {
  return Image::Paint(width, height, [](float x, float y) {
    const float shade = 0.035f * LayeredNoise(x / 90, y / 90, 3) + 0.008f * Noise(x / 2, y / 5);
    return Extend(Rgb(0xE9E4D6) * (1 + shade), 1);
  });
}

}  // namespace sample
