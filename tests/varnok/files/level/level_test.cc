/*
 * Turns the guest path of a terrain archive into the current level and checks the grass map and
 * water height that come of it. The fixture writes made-up terrains below a temporary game folder;
 * BeginLevelChange takes the path and returns a change, which FinishLevelChange needs to load the
 * terrain and hand over its results. The loaded folder's name, the grass map and the water flag
 * are global, so within one process they outlast a test, and each test uses level names of its
 * own. The last test feeds cut and damaged bytes straight to the parser.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <limits>

#include "prismark/scene/grass_map/grass_map.h"
#include "sample/tools/formats/terrain_writer.h"
#include "tests/support/temp_dir.h"
#include "varnok/files/level/level_watcher.h"
#include "varnok/files/level/terrain_map.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;

// The index of "Grass" in the material list of Island.
constexpr int kGrass = 1;
// The grass is a disc of this radius, in cells of a metre.
constexpr int kRadius = 9;
// The centre lies off the middle and its column and row differ, so a map with swapped or mirrored
// axes fails the comparison.
constexpr int kCentreColumn = 100, kCentreRow = 140;

// The edge belongs to the disc: 9 columns from the centre in its own row gives 81 <= 81, one row
// further gives 82 and is rock.
bool IsGrass(int column, int row) {
  const int dx = column - kCentreColumn, dy = row - kCentreRow;
  return dx * dx + dy * dy <= kRadius * kRadius;
}

sample::Terrain Island(float water_height) {
  return {.materials = {"Rock", "Grass"},
          .material_at = [](uint32_t column,
                            uint32_t row) { return IsGrass(column, row) ? kGrass : 0; },
          .water_height = water_height};
}

// The game's path of the level's terrain archive.
std::string GuestPath(std::string_view folder) {
  // The guest path has capitals and leaves out dist/xenon, unlike the path Plant writes; the level
  // must be found all the same.
  return "game:\\Levels\\" + std::string(folder) + "\\Terrain-00.plbk";
}

class LevelTest : public ::testing::Test {
 protected:
  // Each test has a temporary folder of its own, so the global root must be set again before any
  // level is played.
  void SetUp() override { SetLevelGameRoot(game.path()); }

  void Plant(std::string_view folder, const sample::Terrain& terrain) {
    game.Write(fs::path("dist/xenon/levels") / folder / "terrain-00.plbk",
               sample::WriteArchive(sample::WriteTerrain(terrain)));
  }
  // Runs both halves on the calling thread, so the results can be checked at once. The path must
  // be one that BeginLevelChange accepts, as its value is taken unchecked.
  void Play(std::string_view folder) {
    FinishLevelChange(BeginLevelChange(GuestPath(folder)).value());
  }

  test::TempDir game;
};

// The distance to the nearest cell without grass, searched among all of them.
uint8_t NearestRockSteps(int column, int row) {
  // Two radii each way are enough, because from a cell of the disc there is rock within that
  // reach.
  int nearest = std::numeric_limits<int>::max();
  for (int y = row - 2 * kRadius; y <= row + 2 * kRadius; ++y) {
    for (int x = column - 2 * kRadius; x <= column + 2 * kRadius; ++x) {
      if (!IsGrass(x, y))
        nearest = std::min(nearest, (x - column) * (x - column) + (y - row) * (y - row));
    }
  }
  // Distances are in sixteenths of a cell, less half a cell. A grass cell beside rock gives (1 -
  // 0.5) * 16 = 8; the centre, whose nearest rock is at the root of 82, gives 137. The lower bound
  // of 1 keeps grass apart from the 0 of rock.
  return std::lround(std::clamp((std::sqrt(double(nearest)) - 0.5) * 16, 1.0, 255.0));
}

TEST_F(LevelTest, GivesTheGrassMapOfNearestRockAndTheWaterHeight) {
  Plant("Island", Island(3.25f));
  Play("island");
  EXPECT_EQ(LoadedLevelFolder(), "island");
  EXPECT_DOUBLE_EQ(FLAGS_native_grass_water_level.Get(), 3.25);
  const auto map = prismark::CurrentGrassMap();
  ASSERT_EQ(map->state, prismark::GrassMapData::State::kGiven);
  ASSERT_EQ(map->cell_size, 1.0f);
  // The map's origin is the middle of the level, and the map covers the disc with a margin.
  const int left = static_cast<int>(map->origin_x + 256),
            top = static_cast<int>(map->origin_z + 256);
  // The disc spans columns 91 to 109 and rows 131 to 149, and the map must hold them all.
  EXPECT_LT(left, kCentreColumn - kRadius);
  EXPECT_GT(left + int(map->width), kCentreColumn + kRadius);
  EXPECT_LT(top, kCentreRow - kRadius);
  EXPECT_GT(top + int(map->height), kCentreRow + kRadius);
  // Counting the grass guards against a loop that passes because it met hardly any; the whole disc
  // has 253 cells.
  int grass_cells = 0;
  for (uint32_t row = 0; row < map->height; ++row) {
    for (uint32_t column = 0; column < map->width; ++column) {
      const int x = left + column, y = top + row;
      const uint8_t expected = IsGrass(x, y) ? NearestRockSteps(x, y) : 0;
      grass_cells += IsGrass(x, y);
      ASSERT_EQ(map->cells[row * map->width + column], expected) << x << ", " << y;
    }
  }
  EXPECT_GT(grass_cells, 200);
}

TEST_F(LevelTest, ASlowEarlierLevelDoesNotOverwriteALaterOne) {
  Plant("first", Island(1));
  Plant("second", Island(2));
  // Both changes begin before either finishes, as when two loads overlap. The one begun last must
  // win, whatever order they finish in.
  const LevelChange first = BeginLevelChange(GuestPath("first")).value();
  const LevelChange second = BeginLevelChange(GuestPath("second")).value();
  FinishLevelChange(second);
  // Taken after the second level is done, so a map handed over by the late first one would show as
  // a new version.
  const uint64_t version = prismark::CurrentGrassMap()->version;
  FinishLevelChange(first);
  EXPECT_DOUBLE_EQ(FLAGS_native_grass_water_level.Get(), 2);
  EXPECT_EQ(prismark::CurrentGrassMap()->version, version);
  EXPECT_EQ(LoadedLevelFolder(), "second");
}

TEST_F(LevelTest, ADamagedMapHasNoCellsButStillTheWater) {
  sample::Terrain terrain = Island(4);
  // Only the extent is spoiled, so the water height can still be read from the same archive.
  terrain.extent = std::numeric_limits<float>::quiet_NaN();
  Plant("nan", terrain);
  Play("nan");
  const auto map = prismark::CurrentGrassMap();
  EXPECT_EQ(map->cell_size, -1);
  EXPECT_TRUE(map->cells.empty());
  EXPECT_DOUBLE_EQ(FLAGS_native_grass_water_level.Get(), 4);
}

TEST_F(LevelTest, OnlyANamedLevelsTerrainCountsAndOnlyOnce) {
  Plant("same", Island(1));
  Play("same");
  // The first path is refused because that level is already loaded; the others have no usable
  // folder name, another file name or no level folder.
  for (const std::string& path :
       {GuestPath("same"), GuestPath("."), GuestPath(".."), GuestPath(""),
        std::string("game:\\Levels\\x\\other.plbk"), std::string("game:\\terrain-00.plbk")}) {
    EXPECT_FALSE(BeginLevelChange(path)) << path;
  }
  EXPECT_EQ(LoadedLevelFolder(), "same");
}

TEST(TerrainMap, ACutOrDamagedMapIsRefusedOrReadWithinItsBytes) {
  sample::Terrain terrain = Island(1);
  const std::vector<sample::NamedFile> files = sample::WriteTerrain(terrain);
  // The first file of the written terrain is the material map.
  const sample::Bytes& whole = files[0].bytes;
  ASSERT_TRUE(MaterialMap::Parse(whole));
  for (size_t size = 0; size < whole.size(); size += 7) {
    EXPECT_FALSE(MaterialMap::Parse(std::span(whole).first(size))) << size;
  }
  // One byte is changed at a time. The parser may refuse the result, but a map it accepts must
  // keep its side of 512 and give a material below 16 even for its last cell.
  for (size_t at = 0; at < whole.size(); at += 3) {
    sample::Bytes damaged = whole;
    damaged[at] ^= 0xA5;
    if (const auto map = MaterialMap::Parse(damaged)) {
      EXPECT_EQ(map->side(), 512) << at;
      EXPECT_LT(map->At(511, 511), 16) << at;
    }
  }
}

}  // namespace
}  // namespace varnok
