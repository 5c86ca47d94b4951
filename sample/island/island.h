// The shape of the island and what stands on it. Freestanding: the title walks on it, and the tools
// make the scene's and the level's files from it.
#pragma once

#include "sample/maths/maths.h"

namespace sample {

// The map is a square around the origin. The sea's surface is at height 0.
inline constexpr float kMapSize = 512;
inline constexpr float kLowestGround = -16;
inline constexpr float kHighestGround = 80;

// Towards the sun.
inline constexpr Vec3 kSunDirection{-0.6f, 0.56f, 0.5713f};

// A place on the ground and the way that something there faces.
struct Site {
  float x;
  float z;
  float heading = 0;
};

inline constexpr Site kSpawnSite{70, 112, Radians(6)};
inline constexpr Site kVehicleSite{64.5f, 92, Radians(-128)};
inline constexpr Site kPlaneSite{83, 86, Radians(-115)};
inline constexpr Site kCapturePointSites[] = {{62, 80}, {-92, 46}, {104, -22}};

float TerrainHeight(float x, float z);
Vec3 TerrainNormal(float x, float z);
// Upright on the ground.
Transform Standing(const Site& site);

// The shares of what the ground is made of; they add up to 1.
struct Ground {
  float grass;
  float sand;
  float rock;
  float road;
};

Ground GroundAt(float x, float z);
// The same for a caller that knows the ground's point and normal.
Ground GroundAt(Vec3 point, Vec3 normal);
// From the road's middle.
float RoadDistance(float x, float z);

}  // namespace sample
