// Learns from the files that the game opens which level it plays, and hands the renderer that
// level's grass map and water height. Any thread.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace varnok {

// Nothing is noted before this.
void SetLevelGameRoot(const std::filesystem::path& game_dir);
// The lower-case name of the folder of the level noted last; empty before the first.
std::string LoadedLevelFolder();

// For each path that the game opens. A new level's terrain is read on a thread of its own.
void NoteOpenedFile(std::string_view guest_path);

}  // namespace varnok
