#pragma once

#include "sample/scene_pack/scene_pack.h"
#include "sample/tools/bake_scene/sun_map.h"
#include "sample/tools/texture/image.h"

namespace sample {

// The island's ground, sampled at every texel of the map.
class Terrain {
 public:
  Terrain();

  void CastShadows(SunMap& sun) const;
  // Of no size where deep water hides the patch.
  Sphere PatchBounds(uint32_t patch) const;

  Image PaintHeights() const;
  Image PaintGround(const SunMap& sun) const;
  Image PaintMinimap(const Image& ground) const;

 private:
  Vec3 PointAt(uint32_t x, uint32_t y) const;
  Vec3 NormalAt(uint32_t x, uint32_t y) const;

  std::vector<float> heights_;
};

}  // namespace sample
