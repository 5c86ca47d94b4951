#pragma once

#include <filesystem>

namespace qor {

// Where a run finds and keeps its files. An empty path is one that the run does without.
struct PathConfig {
  // The guest's device "game:".
  std::filesystem::path game_data_root;
  std::filesystem::path user_data_root;
  // The guest's device "update:".
  std::filesystem::path update_data_root;
  std::filesystem::path cache_root;
  std::filesystem::path metadata_root;
  std::filesystem::path config_path;
};

}  // namespace qor
