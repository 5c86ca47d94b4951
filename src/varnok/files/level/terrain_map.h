// What a level's terrain archive says of its ground and water. Nothing here logs; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "varnok/files/formats/archive.h"

namespace varnok {

// A square of cells, each of one of up to 16 materials.
class MaterialMap {
 public:
  // Empty when it is damaged.
  static std::optional<MaterialMap> Parse(std::span<const uint8_t> resource);

  int side() const { return side_; }
  int At(int column, int row) const {
    return cell_pairs_[(row * side_ + column) / 2] >> column % 2 * 4 & 15;
  }
  // By material.
  const std::vector<std::string>& names() const { return names_; }

 private:
  int side_ = 0;
  std::vector<uint8_t> cell_pairs_;
  std::vector<std::string> names_;
};

struct LevelGrass {
  // Row by row: how far each cell lies inside its patch of grass, in sixteenths of a metre from 1
  // to 255, or 0 without grass. A level without any has one cell that covers it.
  std::vector<uint8_t> cells;
  int width = 0;
  int height = 0;
  // In metres.
  float origin_x = 0;
  float origin_z = 0;
  float cell_size = 0;

  size_t grass_cells = 0;
  int material = -1;
  std::vector<std::string> material_names;
};

// Empty when the material map or the heightfield is missing or damaged.
std::optional<LevelGrass> ReadLevelGrass(const Archive& terrain);
std::optional<float> ReadWaterHeight(const Archive& terrain);

}  // namespace varnok
