/*
 * Samples the island's height once per map texel and derives the rest from that grid: normals,
 * shadow casters, patch bounds and the painted maps. The sun map has to be filled, by CastShadows
 * among others, before PaintGround reads it, and PaintMinimap works from PaintGround's result.
 */
#include "sample/tools/bake_scene/terrain.h"

#include "sample/island/island.h"
#include "sample/maths/noise.h"

namespace sample {
namespace {

// The water's shader is opaque from here down.
constexpr float kHiddenDepth = -6;

constexpr float Coordinate(uint32_t texel) { return (float(texel) / kMapTexels - 0.5f) * kMapSize; }

Vec3 GroundColor(Vec3 at, Vec3 normal) {
  const Vec3 dry_sand = Rgb(0xF0DDAE);
  // Sand is darker within 0.1 of sea level, as if wet, and fully dry from 0.6 above or below.
  const Vec3 sand = Mix(dry_sand * 0.8f, dry_sand, SmoothStep(0.1f, 0.6f, Abs(at.y)));
  if (at.y < 0) return sand;

  const float patches = LayeredNoise(at.x / 16, at.z / 16, 4);
  const Vec3 meadow = Mix(Rgb(0x568F42), Rgb(0x9DB654), SmoothStep(-0.5f, 0.55f, patches));
  const float strata = LayeredNoise(at.x / 7 + at.y / 5, at.z / 7 + at.y / 4, 4);
  // Dark cracks follow the lines where the noise crosses zero.
  const float crack = SmoothStep(0.09f, 0, Abs(strata));
  const Vec3 rock =
      Mix(Rgb(0x8A8580), Rgb(0xC2B8A6), SmoothStep(-0.6f, 0.6f, strata)) * (1 - 0.28f * crack);
  // Ruts lie where the road distance is 1.
  const float rut = SmoothStep(0.6f, 0.1f, Abs(RoadDistance(at.x, at.z) - 1));
  const Vec3 road = Mix(Rgb(0xB48E5E), Rgb(0x99744A), rut) * (1 + 0.12f * patches);

  const Ground ground = GroundAt(at, normal);
  return meadow * ground.grass + sand * ground.sand + rock * ground.rock + road * ground.road;
}

}  // namespace

Terrain::Terrain() {
  for (uint32_t i = 0; i < kMapTexels * kMapTexels; ++i) {
    heights_.push_back(TerrainHeight(Coordinate(i % kMapTexels), Coordinate(i / kMapTexels)));
  }
}

Vec3 Terrain::PointAt(uint32_t x, uint32_t y) const {
  // Only the height is clamped at the border, not the position. Points past the edge continue
  // level, so the last row and column still get proper triangles and normals.
  const float height = heights_[Min(y, kMapTexels - 1) * kMapTexels + Min(x, kMapTexels - 1)];
  return {Coordinate(x), height, Coordinate(y)};
}

Vec3 Terrain::NormalAt(uint32_t x, uint32_t y) const {
  // South crossed with east points up; the other order would turn every normal down.
  return Normalize(Cross(PointAt(x, y + 1) - PointAt(x, y), PointAt(x + 1, y) - PointAt(x, y)));
}

void Terrain::CastShadows(SunMap& sun) const {
  constexpr uint32_t kStep = 2;
  for (uint32_t y = 0; y < kMapTexels; y += kStep) {
    for (uint32_t x = 0; x < kMapTexels; x += kStep) {
      const Vec3 south = PointAt(x, y + kStep), east = PointAt(x + kStep, y);
      // Both triangles wind so that they face up, as AddTriangle drops those turned from the sun.
      sun.AddTriangle(PointAt(x, y), south, east);
      sun.AddTriangle(east, south, PointAt(x + kStep, y + kStep));
    }
  }
}

Sphere Terrain::PatchBounds(uint32_t patch) const {
  const uint32_t left = patch % kPatchesAcross * kPatchTexels;
  const uint32_t top = patch / kPatchesAcross * kPatchTexels;
  Vec3 low = PointAt(left, top), high = PointAt(left + kPatchTexels, top + kPatchTexels);
  for (uint32_t i = 0; i < kPatchTexels * kPatchTexels; ++i) {
    const float height = PointAt(left + i % kPatchTexels, top + i / kPatchTexels).y;
    low.y = Min(low.y, height);
    high.y = Max(high.y, height);
  }
  // A patch wholly below the visible depth gets an empty sphere. Otherwise the radius is half the
  // box's diagonal.
  return high.y < kHiddenDepth ? Sphere{} : Sphere{Mix(low, high, 0.5f), Length(high - low) / 2};
}

Image Terrain::PaintHeights() const {
  return Image::Paint(kMapTexels, kMapTexels, [this](uint32_t x, uint32_t y) {
    return Vec4{(PointAt(x, y).y - kLowestGround) / (kHighestGround - kLowestGround)};
  });
}

Image Terrain::PaintGround(const SunMap& sun) const {
  return Image::Paint(kMapTexels, kMapTexels, [&](uint32_t x, uint32_t y) {
    const Vec3 at = PointAt(x, y), normal = NormalAt(x, y);
    // Colour stays unlit and alpha carries the sunlight, which is negative on slopes that face
    // away.
    return Extend(GroundColor(at, normal), Dot(normal, kSunDirection) * sun.Sunlight(at));
  });
}

Image Terrain::PaintMinimap(const Image& ground) const {
  const Image halved = ground.Halved();
  return Image::Paint(halved.width, halved.height, [&](uint32_t x, uint32_t y) {
    const float height = PointAt(2 * x, 2 * y).y;
    const Vec4 land = halved.At(x, y);
    const Vec3 sea = Mix(Rgb(0x58C4C8), Rgb(0x1B5C94), SmoothStep(0, -8, height));
    // Alpha is the ground's sunlight: full sun brightens land to 1.25 and shadow leaves 0.65.
    return Extend(height < 0 ? sea : Vec3{land.x, land.y, land.z} * (0.65f + 0.6f * land.w), 1);
  });
}

}  // namespace sample
