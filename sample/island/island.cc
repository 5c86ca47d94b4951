/*
 * Works out the island's height, slope and ground materials by formula from x and z, with no
 * stored map. TerrainHeight blends the sea bed, the plain, the hills and the road by distance from
 * the shore. TerrainNormal samples it at neighbouring points, and GroundAt turns height, slope and
 * road distance into shares.
 */
#include "sample/island/island.h"

#include "sample/maths/noise.h"

namespace sample {
namespace {

constexpr float kPlainHeight = 4;
constexpr float kRoadHalfWidth = 2.4f;

// The road is a ring around the hills.
constexpr float kRoadCentreX = 4, kRoadCentreZ = 6;
constexpr float kRoadRadius = 104;

struct Mound {
  float x, z, radius, height;

  // Full height at the centre, falling smoothly to 0 at `radius` and beyond: the first hill adds
  // 42 at its centre and 21 at 50 m.
  float At(float at_x, float at_z) const {
    return height * SmoothStep(radius, 0, Length({at_x - x, 0, at_z - z}));
  }
};

constexpr Mound kHills[] = {{-18, -14, 100, 42}, {30, -34, 62, 17}, {-52, 26, 46, 9}};
// The spawn point looks out from here.
constexpr Mound kKnoll{71, 114, 23, 4.6f};
// Positive ones push the coast out, negative ones make bays.
constexpr Mound kCoasts[] = {{140, 58, 70, -34}, {-60, 150, 70, -26}, {128, -128, 90, 50}};

// Metres from the shore; negative at sea.
float Inland(float x, float z) {
  float inland = 150 - Length({x, 0, z}) + 24 * LayeredNoise(x / 60 + 3, z / 60 + 8, 3);
  for (const Mound& coast : kCoasts) inland += coast.At(x, z);
  return inland;
}

float HillHeight(float x, float z) {
  float height = 0;
  for (const Mound& hill : kHills) height += hill.At(x, z);
  // Folding the noise with Abs makes crests where it crosses 0. Three layers stay within 0.875 of
  // 0, so the factor below runs from about 0.37 to 1.1.
  const float ridges = 1 - 2 * Abs(LayeredNoise(x / 44 + 11, z / 44 + 2, 3));
  return height * (0.68f + 0.42f * ridges);
}

}  // namespace

float RoadDistance(float x, float z) {
  const float wander = 7 * Noise(x / 70 + 5, z / 70 + 9);
  // The wander is added to the signed distance, before Abs, so it moves the ring up to 7 m in or
  // out.
  return Abs(Length({x - kRoadCentreX, 0, z - kRoadCentreZ}) - kRoadRadius + wander);
}

float TerrainHeight(float x, float z) {
  const float inland = Inland(x, z);
  // 0 from 6 m inland, -12 from 75 m out.
  const float sea_bed = (kLowestGround + 4) * SmoothStep(6, -75, inland);
  const float land = SmoothStep(-10, 34, inland);
  if (land == 0) return sea_bed;
  // 0 on the road, so bumps and hills are flattened there and return in full 26 m from its middle.
  const float off_road = SmoothStep(kRoadHalfWidth, 26, RoadDistance(x, z));
  const float bumps = 1.6f * LayeredNoise(x / 22, z / 22, 2);
  return sea_bed + kKnoll.At(x, z) + land * (kPlainHeight + off_road * (bumps + HillHeight(x, z)));
}

Vec3 TerrainNormal(float x, float z) {
  constexpr float kStep = 0.5f;
  const float here = TerrainHeight(x, z);
  // Forward differences with kStep as the y part; level ground gives (0, 1, 0).
  return Normalize({here - TerrainHeight(x + kStep, z), kStep, here - TerrainHeight(x, z + kStep)});
}

Transform Standing(const Site& site) {
  return Pose({site.x, TerrainHeight(site.x, site.z), site.z}, site.heading);
}

Ground GroundAt(float x, float z) {
  return GroundAt({x, TerrainHeight(x, z), z}, TerrainNormal(x, z));
}

Ground GroundAt(Vec3 point, Vec3 normal) {
  const auto [x, height, z] = point;
  const float fray = LayeredNoise(x / 3, z / 3, 3);
  Ground ground{};
  float left = 1;
  // Takes a share of what earlier calls left, so the order sets priority and the sum stays 1: road
  // 0.5, then rock 0.5, leaves 0.25.
  const auto take = [&left](float share) {
    const float taken = left * share;
    left -= taken;
    return taken;
  };
  ground.road = take(SmoothStep(0.5f, -0.5f, RoadDistance(x, z) - kRoadHalfWidth + fray));
  ground.rock = take(SmoothStep(0.77f, 0.69f, normal.y + 0.1f * fray));
  ground.sand = take(SmoothStep(2.5f, 1.9f, height + 0.8f * fray));
  ground.grass = left;
  return ground;
}

}  // namespace sample
