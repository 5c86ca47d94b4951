/*
 * Follows which level the game has opened and passes that level's grass map and water height to
 * the renderer. NoteOpenedFile splits the work: BeginLevelChange recognises a new level on the
 * caller's thread and clears the old map, and FinishLevelChange reads the terrain archive on a
 * detached thread and publishes the result. Both share g_level under its mutex, and the change
 * number taken in the first half decides whether the second may still publish.
 */
#include "varnok/files/level/level_watcher.h"

#include <fmt/ranges.h>

#include <mutex>
#include <thread>

#include "prismark/core/notes/game_notes.h"
#include "prismark/scene/grass_map/grass_map.h"
#include "qor/base/text.h"
#include "qor/cvar/registry.h"
#include "qor/logging/log.h"
#include "varnok/app/info/mode.h"
#include "varnok/files/level/terrain_map.h"
#include "varnok/files/stopwatch.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;

// What the renderer takes a map without cells for.
constexpr float kCellSizeWhileReading = 0;
constexpr float kCellSizeOfNoMap = -1;

struct Watcher {
  // Also held while the renderer is handed anything.
  std::mutex mutex;
  // While this is empty, BeginLevelChange records no level, so a level opened too early can still
  // be noted later.
  fs::path game_dir;
  std::string folder;
  uint64_t changes = 0;
};

// Never destroyed, since a level's thread may outlast the program's statics.
Watcher& g_level = *new Watcher;

// Empty unless the path is that of a level's terrain archive.
std::string LevelFolderOf(std::string_view guest_path) {
  constexpr std::string_view kLevels = "\\levels\\";
  // With one case and one kind of separator, "game:/Levels/Harbor/terrain-00.plbk" yields
  // "harbor", and spellings of the same level compare equal.
  const std::string path = qor::ToLower(qor::ReplaceAll(guest_path, "/", "\\"));
  const size_t levels = path.find(kLevels);
  if (levels == path.npos || !qor::Contains(path, "\\terrain-00.plbk")) return {};
  const size_t start = levels + kLevels.size(), end = path.find('\\', start);
  // An archive directly under "levels" has no level folder.
  if (end == path.npos) return {};
  const std::string folder = path.substr(start, end - start);
  // The name is later joined to the game folder, so names that would point elsewhere are dropped.
  return folder == "." || folder == ".." ? "" : folder;
}

// Runs with the mutex held. A map without grass is still handed over; a missing one is replaced by
// the mark for no map, which also ends the state set while reading.
void PublishGrass(const std::optional<LevelGrass>& grass, const std::string& level,
                  const fs::path& archive, int64_t milliseconds) {
  if (!grass) {
    prismark::GrassMap(nullptr, 0, 0, 0, 0, kCellSizeOfNoMap);
    QOR_LOG_WARN("VN level {}: no grass map read from {}", level, archive.native());
    return;
  }
  prismark::GrassMap(grass->cells.data(), grass->width, grass->height, grass->origin_x,
                     grass->origin_z, grass->cell_size);
  const std::string materials = fmt::to_string(fmt::join(grass->material_names, ", "));
  if (grass->grass_cells == 0) {
    QOR_LOG_INFO("VN level {}: its ground map has no grass (materials: {}): no grass grows", level,
                 materials);
    return;
  }
  // 1,000 cells of 0.5 m make 250 square metres.
  const double area = static_cast<double>(grass->grass_cells) * grass->cell_size * grass->cell_size;
  QOR_LOG_INFO(
      "VN level {}: its grass map, {} x {} cells of {:.2f} m ({:.0f} m2 of grass, material {} of: "
      "{}) in {} ms",
      level, grass->width, grass->height, grass->cell_size, area, grass->material, materials,
      milliseconds);
}

void PublishWater(std::optional<float> height, const std::string& level, const fs::path& archive) {
  // The flag is set without a height too, or the previous level's water would stay in force.
  qor::cvar::SetFlagByName("native_grass_water_level",
                           height ? fmt::format("{:.6f}", *height) : "-100000");
  if (height) {
    QOR_LOG_INFO("VN level {}: its water at {:.2f} m (its water mesh): no grass below it", level,
                 *height);
  } else {
    QOR_LOG_WARN("VN level {}: no water height read from {}", level, archive.native());
  }
}

}  // namespace

void SetLevelGameRoot(const fs::path& game_dir) {
  std::lock_guard lock(g_level.mutex);
  g_level.game_dir = game_dir;
}

std::string LoadedLevelFolder() {
  // The name changes as soon as a level is noted, so it can be ahead of the grass map and water
  // height.
  std::lock_guard lock(g_level.mutex);
  return g_level.folder;
}

void NoteOpenedFile(std::string_view guest_path) {
  if (std::optional<LevelChange> change = BeginLevelChange(guest_path)) {
    std::thread(FinishLevelChange, std::move(*change)).detach();
  }
}

std::optional<LevelChange> BeginLevelChange(std::string_view guest_path) {
  const std::string folder = LevelFolderOf(guest_path);
  if (folder.empty()) return std::nullopt;
  std::lock_guard lock(g_level.mutex);
  // Opening the current level's archive again starts no second read.
  if (folder == g_level.folder || g_level.game_dir.empty()) return std::nullopt;
  g_level.folder = folder;
  const bool with_grass = !FLAGS_server.Get();
  if (with_grass) {
    // The old level's grass and lamps go at once, not when the new terrain has been read. The
    // number is raised under the same lock, so an older read cannot put its map back afterwards.
    prismark::GrassMap(nullptr, 0, 0, 0, 0, kCellSizeWhileReading);
    prismark::NightLamps(nullptr, 0);
  }
  return LevelChange{g_level.game_dir, folder, ++g_level.changes, with_grass};
}

void FinishLevelChange(const LevelChange& change) {
  const fs::path path =
      GameDataPath(change.game_dir, fs::path("levels") / change.folder / "terrain-00.plbk");
  const std::optional<Archive> terrain = LoadArchive(path);
  // Started after the archive is loaded, so the logged time leaves out the loading.
  const Stopwatch stopwatch;
  const auto grass = terrain && change.with_grass ? ReadLevelGrass(*terrain) : std::nullopt;
  const auto water_height = terrain ? ReadWaterHeight(*terrain) : std::nullopt;

  // Locked only after the slow reading, so that BeginLevelChange is not held up by it.
  std::lock_guard lock(g_level.mutex);
  // If level A is change 1 and B becomes change 2 while A is still being read, A's result is
  // dropped. Comparing folders would not do: on going from A to B and back, the first read of A is
  // outdated as well.
  if (change.number != g_level.changes) return;
  if (change.with_grass) PublishGrass(grass, change.folder, path, stopwatch.milliseconds());
  PublishWater(water_height, change.folder, path);
}

}  // namespace varnok
