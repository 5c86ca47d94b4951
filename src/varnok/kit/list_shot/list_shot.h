// Captures of the game's own on-screen lists. UI thread only.
#pragma once

#include <filesystem>

namespace varnok {

// Where captures are kept.
void VnListShotSetDir(const std::filesystem::path& folder);
// Whether the game shows that list with that row selected.
bool VnListShotShowing(int list, int row);

}  // namespace varnok
