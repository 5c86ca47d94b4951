/*
 * Makes the picture of a map for the menus, its minimap and the atlas of map icons. The two level
 * pictures are found by searching the level's archive for a texture whose name contains a given
 * part; the icons have a fixed entry in the HUD archive. Nothing is returned: a failure leaves a
 * warning and no new file, and as ExtractionJob goes by the file, the next run tries again.
 */
#include "qor/base/text.h"
#include "qor/logging/log.h"
#include "varnok/files/art/steps.h"
#include "varnok/files/formats/texture.h"
#include "varnok/files/stopwatch.h"
#include "varnok/input/map/icon_atlas.h"

namespace varnok::art {
namespace {

namespace fs = std::filesystem;

constexpr int kMapPictureWidth = 512;
// In pixels a side. Smaller textures in the minimap folder are passed over.
constexpr int kSmallestMinimap = 256;

std::optional<Archive> LoadLevelArchive(const fs::path& game_dir, std::string_view level,
                                        std::string_view name) {
  // For example, "coral_sea" and "reduced-level-00.plbk" lead to
  // levels/coral_sea/reduced-level-00.plbk in the game's data.
  return LoadArchive(GameDataPath(game_dir, fs::path("levels") / level / name));
}

bool IsTextureNamed(const Archive::Entry& entry, std::string_view part) {
  // Only the entry's name is put in lower case, so `part` must be given in lower case.
  const std::string name = qor::ToLower(entry.name);
  return qor::Contains(name, part) && name.ends_with(".res");
}

}  // namespace

void MakeMapPicture(const fs::path& game_dir, std::string_view short_name, std::string_view level,
                    const fs::path& file) {
  const Stopwatch stopwatch;
  const auto archive = LoadLevelArchive(game_dir, level, "ui/multiplayer-00.plbk");
  if (!archive) {
    QOR_LOG_WARN("VN game art: the {} archive could not be read", level);
    return;
  }
  for (const Archive::Entry& entry : archive->entries()) {
    if (!IsTextureNamed(entry, "/ui/load_image_")) continue;
    const std::optional<Picture> picture = DecodeEntry(*archive, entry);
    // Only the first texture with a matching name is tried; if it cannot be decoded or written,
    // the search ends at the warning below.
    if (!picture) break;
    const Picture small = ShrinkRgb(*picture, kMapPictureWidth);
    if (!WritePicture(small, file, Channels::kRgb)) break;
    QOR_LOG_INFO("VN game art: {} map picture from {} ({}x{} to {}x{}) in {} ms", short_name,
                 entry.name, picture->width, picture->height, small.width, small.height,
                 stopwatch.milliseconds());
    return;
  }
  QOR_LOG_WARN("VN game art: no map picture made for {}", short_name);
}

void MakeMinimap(const fs::path& game_dir, std::string_view level, const fs::path& file) {
  const Stopwatch stopwatch;
  const auto archive = LoadLevelArchive(game_dir, level, "reduced-level-00.plbk");
  if (!archive) {
    QOR_LOG_WARN(
        "VN game art: the {} level archive could not be read: no map in the pause menu there",
        level);
    return;
  }
  for (const Archive::Entry& entry : archive->entries()) {
    if (!IsTextureNamed(entry, "/ui/minimap/")) continue;
    const std::optional<Picture> picture = DecodeEntry(*archive, entry);
    // Other textures share the folder, so the search goes on until one is square and large enough:
    // 256x256 is taken, 512x256 and 128x128 are not. One that cannot be decoded is skipped too.
    if (!picture || picture->width != picture->height || picture->width < kSmallestMinimap)
      continue;
    if (!WritePicture(*picture, file, Channels::kRgb)) break;
    QOR_LOG_INFO("VN game art: {} minimap picture from {} ({}x{}) in {} ms", level, entry.name,
                 picture->width, picture->height, stopwatch.milliseconds());
    return;
  }
  QOR_LOG_WARN("VN game art: no minimap picture made for {}", level);
}

void MakeMapIcons(const fs::path& game_dir, const fs::path& file) {
  const auto archive = LoadArchive(GameDataPath(game_dir, kHudArchive));
  auto atlas = archive ? DecodeEntry(*archive, "menu/minimap/icons0.res") : std::nullopt;
  // The letters are drawn into the decoded pixels before those are written, so the order of the
  // conditions matters. If DrawFlagLetters returns 0, no file is written at all.
  if (atlas && DrawFlagLetters(atlas->pixels, atlas->width, atlas->height, /*scale=*/1) > 0 &&
      WritePicture(*atlas, file, Channels::kRgba)) {
    QOR_LOG_INFO("VN game art: the map's icons ({}x{}, the flags lettered)", atlas->width,
                 atlas->height);
  } else {
    QOR_LOG_WARN(
        "VN game art: the map's icons were not made: the pause menu's map draws its own marks "
        "only");
  }
}

}  // namespace varnok::art
