// The pictures of the game's four maps, behind the pages and on their cards.
#pragma once

#include <string_view>

#include "varnok/menu/core/frame.h"

namespace varnok::menu {

// Fills the window with the game's backdrop art, else with the maps drifting by, under a faint
// grid.
void MenuBackdrop(Frame& frame);

// The map of that display name, or stripes and the name while its picture is missing.
void MapPicture(Frame& frame, const Rect& box, std::string_view map_name);

}  // namespace varnok::menu
