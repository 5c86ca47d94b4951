// Which folder holds the game. Any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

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

// What a look at a folder that should hold the game found.
struct FolderProbe {
  enum class Found { kExecutable, kNoExecutable, kNothing, kNoFolder, kUnreadable };
  Found found = Found::kNothing;
  // Why the folder could not be read.
  std::error_code error;
};
// Tells a folder that holds no executable from one that cannot be listed or looked into, which
// `Installed` takes for the same.
FolderProbe ProbeFolder(const std::filesystem::path& folder);

}  // namespace install

// Where the game is, or is to be installed, when the command line names no folder: `saved` when it
// holds this game, else one below the player's root.
std::filesystem::path DefaultGameDir(const std::filesystem::path& saved,
                                     const std::filesystem::path& player_root);

// Why the folder that the command line names, as `probe` found it, cannot be played from; empty
// when it holds the game's executable.
std::string GameDirProblem(const std::filesystem::path& given, const install::FolderProbe& probe);

}  // namespace varnok
