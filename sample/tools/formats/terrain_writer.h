// The entries of a level's terrain archive.
#pragma once

#include <functional>

#include "sample/tools/formats/archive_writer.h"

namespace sample {

struct Terrain {
  // In cells; a multiple of 512.
  uint32_t side = 512;
  std::vector<std::string> materials;
  // An index into `materials`.
  std::function<int(uint32_t column, uint32_t row)> material_at;
  // In metres, around the origin.
  float extent = 512;
  float water_height = 0;
};

// The material map, the heightfield's bounds and the water mesh, in that order.
std::vector<NamedFile> WriteTerrain(const Terrain& terrain);

}  // namespace sample
