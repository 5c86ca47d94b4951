// Captures of the game's own menu lists (0 the main menu's, 1 the pause menu's), and drawing in
// their look. Nothing on this platform copies the window, so a capture can only come from a kept
// file or the caller's pixels. UI thread only.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace varnok {

// Where the kept copies lie.
void VnListShotSetDir(const std::filesystem::path& folder);

// Each is true when the list has a new capture; otherwise the old one stays.
bool VnListShotTake(int list);
bool VnListShotProcess(int list, std::span<const uint8_t> rgba, int width, int height);
bool VnListShotLoad(int list);

// Whether the list has a capture that was made at the display's present size.
bool VnListShotReady(int list);
// What the game shows just now, which nothing can tell on this platform.
inline bool VnListShotShowing(int /*list*/, int /*row*/) { return false; }
inline int VnListShotSelectedRow(int /*list*/) { return -1; }

// A row's background across the rectangle.
void VnListShotBar(int list, ImDrawList* draw, ImVec2 min, ImVec2 max, bool selected);
// The lettering of one captured row, or any text set from the captured letters. A shadow colour of
// 0 means none. False when a letter was not captured.
void VnListShotLetters(int list, ImDrawList* draw, ImVec2 min, ImVec2 max, int row, ImU32 colour,
                       ImU32 shadow);
bool VnListShotLabel(int list, ImDrawList* draw, ImVec2 min, ImVec2 max, std::string_view text,
                     ImU32 colour, ImU32 shadow);

}  // namespace varnok
