// Takes the front end's pictures, sounds and fonts and the grass's plants out of the game's files.
// Readers look for the files by name in the output folder and see each whole or not at all:
//
//   maps/SHORT_NAME.png      minimap/LEVEL.png, minimap/icons-1.png     menu/NAME.png
//   music/menu.wav           vegetation-2.bin                           ../vn_font_NAME.bin
//   startup/esrb.png, card1.png to card5.png, zarn.png, logos.wav, intro.wav
#pragma once

#include <filesystem>

namespace varnok {

inline constexpr char kPlantFileName[] = "vegetation-2.bin";
// The atlas of map icons with the lettered flags, in the folder "minimap".
constexpr const char* MapIconsFileName() { return "icons-1.png"; }

// Makes what is missing on a thread of its own, which nothing waits for.
void ExtractGameArt(const std::filesystem::path& game_dir, const std::filesystem::path& output_dir);
// The same on the calling thread. False when nothing was missing.
bool ExtractGameArtNow(const std::filesystem::path& game_dir,
                       const std::filesystem::path& output_dir);

}  // namespace varnok
