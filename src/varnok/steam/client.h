// Where the Steam client keeps its files, and whether it runs. Nothing here writes a file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace varnok::steam {

struct Location {
  std::filesystem::path steam_root;
  // Folder names under "userdata": the account that signed in last, else all. Never empty.
  std::vector<std::string> accounts;
};

std::optional<Location> Locate();
std::filesystem::path ShortcutsFile(const Location& location, const std::string& account);
// Whether every account's list has an entry that starts this program.
bool HasShortcut(const Location& location);

// The file that a shortcut has to start: the AppImage, else the program itself. Empty if unknown.
std::filesystem::path ThisExe();
// A path's bytes as text: paths are UTF-8 here.
std::string Utf8(const std::filesystem::path& path);

bool StartedFromSteam();
bool SteamRunning();
// These only ask the client, and do not wait.
void CloseSteam();
void OpenSteam();

}  // namespace varnok::steam
