/*
 * Collects vegetation textures from two of the game's archives and writes the plants cut from them
 * to one file. LoadPlantTextures fills a PlantTextures through DecodeTextures, where a missing
 * archive or entry leaves its pictures empty and the rest goes on. Whether enough was found is
 * decided afterwards by CutPlants, whose empty result means that no file is written.
 */
#include "qor/base/file.h"
#include "qor/logging/log.h"
#include "varnok/files/art/plants.h"
#include "varnok/files/art/steps.h"
#include "varnok/files/formats/texture.h"
#include "varnok/files/stopwatch.h"

namespace varnok::art {
namespace {

namespace fs = std::filesystem;

struct WantedTexture {
  const char* entry;
  // Refers to a member of the caller's PlantTextures, so that decoding fills it in place. It must
  // not outlive that object.
  Picture& picture;
};

// Returns how many of the entries are there.
int DecodeTextures(const fs::path& path, std::initializer_list<WantedTexture> wanted) {
  // The archive lives only for this call, so the two that LoadPlantTextures reads are never in
  // memory together.
  const std::optional<Archive> archive = LoadArchive(path);
  if (!archive) {
    QOR_LOG_WARN("VN game art: {} could not be read", path.native());
    return 0;
  }
  int found = 0;
  for (const auto& [entry, picture] : wanted) {
    const auto bytes = archive->Find(entry);
    if (!bytes) continue;
    // An entry that is there but cannot be decoded becomes a picture without pixels, and still
    // counts as found.
    picture = DecodeXenonTexture(*bytes).value_or(Picture());
    ++found;
  }
  return found;
}

PlantTextures LoadPlantTextures(const fs::path& game_dir) {
  PlantTextures textures;
  int found = DecodeTextures(
      GameDataPath(game_dir, "levels/levels-common-00.plbk"),
      {{"Objects/Beach_Objects/Vegetation/Textures/Beach_Grass_01_C.res", textures.grass},
       {"Textures/Undergrowth/UG_Set_01.res", textures.undergrowth},
       {"Textures/Undergrowth/jungleleaf_2.res", textures.leaves[0]},
       {"Textures/Trees/MEBushLeaves_01.res", textures.leaves[2]},
       {"Textures/Trees/AcaciaLeaves_01.res", textures.leaves[3]},
       {"Textures/Trees/BeechLeaves_02.res", textures.leaves[4]},
       {"Textures/Trees/PalmTreeFrond_01.res", textures.palm}});
  // The one leaf texture that comes from a level's own archive; it fills the place left open
  // above.
  found += DecodeTextures(
      GameDataPath(game_dir, "levels/guadal_canal/reduced-level-00.plbk"),
      {{"Objects/Beach_Objects/Vegetation/Textures/leave_branch.res", textures.leaves[1]}});
  QOR_LOG_INFO("VN game art: {} vegetation textures found", found);
  return textures;
}

}  // namespace

void MakeVegetation(const fs::path& game_dir, const fs::path& file) {
  const Stopwatch stopwatch;
  const std::optional<prismark::PlantFile> plants = CutPlants(LoadPlantTextures(game_dir));
  // Nothing is written, and a file from an earlier run stays as it is, when there are no plants.
  if (plants && qor::WriteFileAtomic(file, plants->Serialize())) {
    QOR_LOG_INFO("VN game art: the grass's plants in {} ms", stopwatch.milliseconds());
  } else {
    QOR_LOG_WARN(
        "VN game art: no grass plants made (the game's vegetation textures were not found)");
  }
}

}  // namespace varnok::art
