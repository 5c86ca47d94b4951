// The game's own menu fonts, read from its archives and kept in the cache folder. UI thread only.
#pragma once

#include <imgui.h>

#include <filesystem>
#include <string_view>

namespace varnok {

// A font that is not ready is looked for again at most every two seconds. With an empty game
// folder only the cache is looked at.
bool VnFontReadyNamed(std::string_view name, const std::filesystem::path& game_dir,
                      const std::filesystem::path& cache_dir);

// `size` is the height of the capitals, whose top the position is. False when nothing was drawn.
bool VnTextNamed(std::string_view name, ImDrawList* draw, ImVec2 position, float size, ImU32 colour,
                 std::string_view text, float spacing);
float VnTextWidthNamed(std::string_view name, std::string_view text, float size, float spacing);

// The same for the main font in a bolder, older manner, where `size` is that of a 42-pixel line.
bool VnFontReady(const std::filesystem::path& game_dir, const std::filesystem::path& cache_dir);
void VnText(ImDrawList* draw, ImVec2 position, float size, ImU32 colour, std::string_view text,
            ImU32 outline_colour = 0);
float VnTextWidth(std::string_view text, float size);

// Shows a font's texture when VN_FONT_DEBUG asks for it.
void VnFontDebug(ImDrawList* draw);

}  // namespace varnok
