// Where the props stand.
#pragma once

#include <array>

#include "sample/tools/bake_scene/mesh.h"

namespace sample {

struct Scenery {
  std::array<Mesh, kPatchCount> patches;
  std::vector<Sphere> lamps;  // With the size of their glow.
};

Scenery MakeScenery();

}  // namespace sample
