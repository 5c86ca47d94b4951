// For the makers of HD texture packs: writes the game's menu and HUD textures as PNG files, each
// named by the key under which the renderer looks it up, and lists them in "manifest.tsv".
#pragma once

#include <filesystem>

namespace varnok {

// When the environment variable VN_HD_EXPORT_UI names a folder, fills it on a thread of its own,
// which nothing waits for.
void HdExportUi(const std::filesystem::path& game_dir);
// That thread's work.
void ExportUiTextures(const std::filesystem::path& game_dir, const std::filesystem::path& folder);

}  // namespace varnok
