/*
 * Keeps a depth map looking along the sun's direction and answers how much sun a point gets. Every
 * triangle that casts a shadow must be added before Sunlight is asked, since it compares with what
 * the map holds by then.
 */
#include "sample/tools/bake_scene/sun_map.h"

#include "sample/island/island.h"

namespace sample {
namespace {

constexpr int32_t kSize = 1536;
constexpr float kSelfShadowMargin = 0.9f;

}  // namespace

SunMap::SunMap()
    : right_(Normalize(Cross({0, 1, 0}, kSunDirection))),
      up_(Cross(kSunDirection, right_)),
      nearest_(kSize * kSize, -kMapSize) {}

Vec3 SunMap::Project(Vec3 point) const {
  return {(Dot(point, right_) / kMapSize + 0.5f) * kSize,
          (Dot(point, up_) / kMapSize + 0.5f) * kSize, Dot(point, kSunDirection)};
}

void SunMap::AddTriangle(Vec3 a, Vec3 b, Vec3 c) {
  a = Project(a), b = Project(b), c = Project(c);
  const float area = Cross(b - a, c - a).z;
  // Drops triangles that face away or are seen edge-on, so winding matters; it also keeps the
  // division by area below valid.
  if (area <= 0) return;
  const auto first = [](float p, float q, float r) { return Max(Floor(Min(p, Min(q, r))) + 1, 0); };
  const auto last = [](float p, float q, float r) {
    return Min(Floor(Max(p, Max(q, r))), kSize - 1);
  };
  for (int32_t y = first(a.y, b.y, c.y); y <= last(a.y, b.y, c.y); ++y) {
    for (int32_t x = first(a.x, b.x, c.x); x <= last(a.x, b.x, c.x); ++x) {
      const Vec3 at{float(x), float(y), 0};
      const Vec3 weights{Cross(c - b, at - b).z, Cross(a - c, at - c).z, Cross(b - a, at - a).z};
      if (weights.x < 0 || weights.y < 0 || weights.z < 0) continue;
      float& nearest = nearest_[y * kSize + x];
      // The weights add up to the area, so this interpolates depth. The greatest is kept, being
      // nearest the sun.
      nearest = Max(nearest, Dot(weights, {a.z, b.z, c.z}) / area);
    }
  }
}

float SunMap::Sunlight(Vec3 point) const {
  const Vec3 at = Project(point);
  const int32_t x = Floor(at.x), y = Floor(at.y);
  if (Min(x, y) < 0 || Max(x, y) >= kSize - 1) return 1;
  const auto lit = [&](int32_t right, int32_t down) {
    const float behind = nearest_[(y + down) * kSize + x + right] - at.z;
    // Full light up to 0.9 metres behind the nearest surface, half at 1.2, none from 1.5.
    return SmoothStep(kSelfShadowMargin + 0.6f, kSelfShadowMargin, behind);
  };
  return Mix(Mix(lit(0, 0), lit(1, 0), at.x - x), Mix(lit(0, 1), lit(1, 1), at.x - x), at.y - y);
}

}  // namespace sample
