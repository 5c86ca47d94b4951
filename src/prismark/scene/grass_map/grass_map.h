// What the game's side tells the grass of the level: where it grows, how high the water stands and
// which plants there are. It needs no running renderer. Any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "qor/cvar/flag.h"

QOR_DECLARE_STRING(native_grass_textures);
QOR_DECLARE_DOUBLE(native_grass_water_level);

namespace prismark {

struct GrassMapData {
  enum class State { kBeingRead = -1, kNone = 0, kGiven = 1 };

  // Row by row: the distance to the nearest ground that is not grass, in sixteenths of a metre.
  std::vector<uint8_t> cells;
  uint32_t width = 0;
  uint32_t height = 0;
  // In metres; the origin is the corner of the first cell.
  float origin_x = 0;
  float origin_z = 0;
  float cell_size = 0;
  State state = State::kNone;
  // Counts the calls of GrassMap.
  uint64_t version = 0;
};

// Keeps a copy of the cells. Without any, a cell size of 0 says that the level's map is being read,
// and any other that it has none.
void GrassMap(const uint8_t* cells, uint32_t width, uint32_t height, float origin_x, float origin_z,
              float cell_size);

// Never null.
std::shared_ptr<const GrassMapData> CurrentGrassMap();

}  // namespace prismark
