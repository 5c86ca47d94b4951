// Which folder holds the game. Any thread.
#pragma once

#include <cstdint>
#include <filesystem>

namespace varnok {

inline constexpr uint32_t kTitleId = 0x4E2B7D30;

namespace install {

inline constexpr char kExecutableName[] = "default.xex";

// The title id in an executable's header; 0 when it cannot be read.
uint32_t XexTitleId(const std::filesystem::path& executable);
// Whether the folder holds an executable, of whatever title.
bool Installed(const std::filesystem::path& folder);
// Whether it holds one that names another title.
bool OtherGame(const std::filesystem::path& folder);

}  // namespace install

// Where the game is, or is to be installed, when the command line names no folder: `saved` when it
// holds this game, else one below the player's root.
std::filesystem::path DefaultGameDir(const std::filesystem::path& saved,
                                     const std::filesystem::path& player_root);

}  // namespace varnok
