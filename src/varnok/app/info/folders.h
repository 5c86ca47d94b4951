// The folders of this run. Any thread.
#pragma once

#include <filesystem>

namespace varnok {

// The folder of the program's own file, beside which its data ships.
std::filesystem::path ExecutableDir();
// The folder that holds the player's data: the AppImage's when there is one, else the program's.
std::filesystem::path PlayerRoot();

// The cache folder, for every writer and reader; empty until the application has chosen it.
std::filesystem::path CacheDir();
void SetCacheDir(const std::filesystem::path& folder);
// Where the art taken from the game's files lies in it.
inline std::filesystem::path ExtractedDir() { return CacheDir() / "extracted"; }
// The native renderer's shaders and pipelines of earlier runs.
inline std::filesystem::path PipelineStorageFile(const std::filesystem::path& cache_dir) {
  return cache_dir / "prismark" / "4E2B7D30.pipelines";
}

// Where an imported HD texture pack lies.
inline std::filesystem::path HdPackPath(const std::filesystem::path& user_folder) {
  return user_folder / "hd" / "varnok-hd.vnhd";
}

}  // namespace varnok
