// Learns from the files that the game opens which level it plays, and hands the renderer that
// level's grass map and water height. Any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace varnok {

// Nothing is noted before this.
void SetLevelGameRoot(const std::filesystem::path& game_dir);
// The lower-case name of the folder of the level noted last; empty before the first.
std::string LoadedLevelFolder();

// For each path that the game opens. A new level's terrain is read on a thread of its own.
void NoteOpenedFile(std::string_view guest_path);

// The two halves of NoteOpenedFile.
struct LevelChange {
  std::filesystem::path game_dir;
  std::string folder;
  // Counts the changes, so that a slow level does not overwrite what a later one has handed over.
  uint64_t number = 0;
  bool with_grass = false;
};
std::optional<LevelChange> BeginLevelChange(std::string_view guest_path);
void FinishLevelChange(const LevelChange& change);

}  // namespace varnok
