// The steps of the extraction. Each logs its outcome; a failure costs only its own output.
#pragma once

#include <filesystem>
#include <string_view>

namespace varnok::art {

struct Folders {
  std::filesystem::path game;
  std::filesystem::path output;
};

// Archives that more than one step reads.
inline constexpr char kMainMenuArchive[] = "menu/main/mainmenu-00.plbk";
inline constexpr char kHudArchive[] = "menu/hud/hud_multiplayer_cq-00.plbk";

// Each makes the one file, whose folder exists.
void MakeVegetation(const std::filesystem::path& game_dir, const std::filesystem::path& file);
void MakeMapPicture(const std::filesystem::path& game_dir, std::string_view short_name,
                    std::string_view level, const std::filesystem::path& file);
void MakeMinimap(const std::filesystem::path& game_dir, std::string_view level,
                 const std::filesystem::path& file);
void MakeMapIcons(const std::filesystem::path& game_dir, const std::filesystem::path& file);
void MakeMenuMusic(const std::filesystem::path& game_dir, const std::filesystem::path& file);

// The folder "startup": the intro's cards and music. The studio's picture need not exist.
bool HasStartupArt(const Folders& folders, const std::filesystem::path& studio_picture);
void ExtractStartupArt(const Folders& folders, const std::filesystem::path& studio_picture);

// The folder "menu". Its paper is made from the start-up cards.
bool HasMenuArt(const Folders& folders);
void ExtractMenuArt(const Folders& folders);

}  // namespace varnok::art
