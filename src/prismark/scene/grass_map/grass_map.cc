/*
 * Publishes the level's grass map from the thread that reads it to those that draw. Each GrassMap
 * call builds a new object and swaps it in under the mutex; CurrentGrassMap hands out shared
 * ownership, so a reader keeps an unchanging map even after the next one arrives.
 */
#include "prismark/scene/grass_map/grass_map.h"

#include <mutex>

QOR_DEFINE_STRING(native_grass_textures, "", "Prismark",
                  "Grass: a file of plant pictures (the game's own vegetation textures, made by "
                  "the game from the player's files: \"VNVG\", version 1); empty or missing: "
                  "blades drawn by the shader");
QOR_DEFINE_DOUBLE(native_grass_water_level, -100000, "Prismark",
                  "Grass: the level's water height (its water mesh's, set by the game when a level "
                  "loads); none grows below it. Below -10000: not known");

namespace prismark {
namespace {

struct LatestMap {
  std::mutex mutex;
  std::shared_ptr<const GrassMapData> data = std::make_shared<GrassMapData>();
};

// Never destroyed, since the thread that reads a level may outlast the program's statics.
LatestMap& g_map = *new LatestMap;

}  // namespace

void GrassMap(const uint8_t* cells, uint32_t width, uint32_t height, float origin_x, float origin_z,
              float cell_size) {
  GrassMapData map{.origin_x = origin_x, .origin_z = origin_z, .cell_size = cell_size};
  if (cells && width && height && cell_size > 0) {
    // Widened before multiplying: 65536 x 65536 would wrap to 0 in 32 bits.
    map.cells.assign(cells, cells + size_t{width} * height);
    map.width = width;
    map.height = height;
    map.state = GrassMapData::State::kGiven;
  } else if (cell_size == 0) {
    map.state = GrassMapData::State::kBeingRead;
  }
  // Locked only now, so that copying the cells does not hold up readers. The version is read and
  // raised under the same lock, so two callers cannot give out one number twice.
  std::lock_guard lock(g_map.mutex);
  map.version = g_map.data->version + 1;
  g_map.data = std::make_shared<GrassMapData>(std::move(map));
}

std::shared_ptr<const GrassMapData> CurrentGrassMap() {
  std::lock_guard lock(g_map.mutex);
  return g_map.data;
}

}  // namespace prismark
