// The cache files of the game's fonts. They appear only by a rename, so any thread may read or make
// them.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "varnok/kit/game_font/font_data.h"

namespace varnok {

// Makes the cache file of each of the eight fonts that has none fit to use. With all there it reads
// no archive.
void VnFontPrepare(const std::filesystem::path& game_dir, const std::filesystem::path& cache_dir);
// Whether each of the eight has a cache file that reads.
bool VnFontsPrepared(const std::filesystem::path& cache_dir);

namespace game_font {

// From its cache file. The main font is also built from the game when a game folder is given.
std::optional<FontData> LoadFont(std::string_view name, const std::filesystem::path& game_dir,
                                 const std::filesystem::path& cache_dir);

}  // namespace game_font
}  // namespace varnok
