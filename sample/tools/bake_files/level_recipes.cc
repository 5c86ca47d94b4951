/*
 * Paints and packs the archives of the levels and appends them to the caller's list. Plants that
 * the levels share go into one common archive. The terrain and the minimap are also made once, and
 * their bytes are then reused for each level. Inside the loop only the loading picture depends on
 * the hour, and one level gets an extra plant.
 */
#include <fmt/format.h>

#include <algorithm>

#include "sample/island/island.h"
#include "sample/tools/bake_files/paintings.h"
#include "sample/tools/bake_files/recipes.h"
#include "sample/tools/bake_files/sprites.h"
#include "sample/tools/formats/terrain_writer.h"

namespace sample {
namespace {

constexpr Vec3 kGrassGreen = Rgb(0x6E9440);
constexpr Vec3 kLeafGreen = Rgb(0x46782F);

// Every level is the one island; only its picture differs.
struct Level {
  std::string_view folder;
  Hour hour;
};

constexpr Level kLevels[] = {{"wake_island_s", Hour::kNoon},
                             {"iwo_jima_s", Hour::kDusk},
                             {"guadal_canal", Hour::kDawn},
                             {"coral_sea", Hour::kNight}};

// DXT5 keeps a full alpha channel beside the colour, where the loading pictures and the minimap
// make do with DXT1.
NamedFile Plant(std::string name, const Image& image) {
  return {std::move(name), WriteTexture(image, ResourceFormat::kDxt5)};
}

Files CommonPlants() {
  Sketch grass(512, 256, kGrassGreen), undergrowth(512, 128, kLeafGreen),
      palm(256, 256, kLeafGreen);
  // Both sheets hold two variants: the tufts lie side by side at x = 0 and 256, and the fronds one
  // above the other at y = 0 and 128.
  for (const int half : {0, 1}) {
    grass.Paste(PaintTuft(256, 256, 44 + 12 * half, kGrassGreen), 256 * half, 0);
    palm.Paste(PaintFrond(256, 128, 16 + 2 * half, kLeafGreen), 0, 128 * half);
  }
  undergrowth.Paste(PaintTuft(128, 128, 30, kLeafGreen), 0, 0);
  // The three plants cover columns 0 to 127, 160 to 255 and 320 to 447, so empty columns separate
  // them.
  undergrowth.Paste(PaintFrond(96, 128, 7, kLeafGreen), 160, 0);
  undergrowth.Paste(PaintTuft(128, 128, 36, Rgb(0x98A050)), 320, 0);
  return {Plant("Objects/Beach_Objects/Vegetation/Textures/Beach_Grass_01_C.res", grass.image()),
          Plant("Textures/Undergrowth/UG_Set_01.res", undergrowth.image()),
          Plant("Textures/Undergrowth/jungleleaf_2.res", PaintFrond(128, 128, 3, kLeafGreen)),
          Plant("Textures/Trees/MEBushLeaves_01.res", PaintFrond(128, 128, 5, kGrassGreen)),
          Plant("Textures/Trees/AcaciaLeaves_01.res", PaintFrond(128, 128, 10, kLeafGreen)),
          Plant("Textures/Trees/BeechLeaves_02.res", PaintFrond(128, 128, 4, kGrassGreen)),
          Plant("Textures/Trees/PalmTreeFrond_01.res", palm.image())};
}

Terrain IslandTerrain() {
  constexpr uint32_t kSide = 512;
  const auto material_at = [](uint32_t column, uint32_t row) -> int {
    // Samples the middle of a cell and puts the map's centre at zero. Column 0 gives (0.5 / 512 -
    // 0.5) * kMapSize, half a cell inside the edge, and column 511 gives the same distance on the
    // other side.
    const auto world = [](uint32_t cell) { return ((cell + 0.5f) / kSide - 0.5f) * kMapSize; };
    const Ground ground = GroundAt(world(column), world(row));
    const float shares[] = {ground.sand, ground.grass, ground.rock, ground.road};
    // The result is an index into the material names below, so `shares` must keep their order. On
    // a tie the earlier one wins, sand before grass.
    return std::ranges::max_element(shares) - shares;
  };
  return {kSide, {"sand", "grass", "rock", "road"}, material_at, kMapSize};
}

}  // namespace

void AddLevelArchives(Files& archives) {
  archives.push_back({"levels/levels-common-00.plbk", WriteArchive(CommonPlants())});
  // The terrain archive is the only one here that is stored uncompressed.
  const Bytes terrain = WriteArchive(WriteTerrain(IslandTerrain()), /*compressed=*/false);
  const Bytes minimap = WriteTexture(PaintMinimap(), ResourceFormat::kDxt1);
  for (const auto& [folder, hour] : kLevels) {
    // `{0}` puts the folder both into the path and into the name of the picture.
    const Files ui{{fmt::format("Levels/{0}/UI/Load_Image_{0}.res", folder),
                    WriteTexture(PaintSeascape(1024, 576, hour), ResourceFormat::kDxt1)}};
    Files reduced{{fmt::format("Levels/{}/UI/Minimap/Island.res", folder), minimap}};
    // Only this level's reduced archive carries the extra leaf texture; the others hold just the
    // minimap.
    if (folder == "guadal_canal") {
      reduced.push_back(Plant("Objects/Beach_Objects/Vegetation/Textures/leave_branch.res",
                              PaintFrond(128, 128, 6, kLeafGreen)));
    }
    archives.push_back({fmt::format("levels/{}/ui/multiplayer-00.plbk", folder), WriteArchive(ui)});
    archives.push_back(
        {fmt::format("levels/{}/reduced-level-00.plbk", folder), WriteArchive(reduced)});
    archives.push_back({fmt::format("levels/{}/terrain-00.plbk", folder), terrain});
  }
}

}  // namespace sample
