// The projects page's rules, apart from its drawing.
#pragma once

#include <string>

#include "varnok/menu/core/input.h"

namespace varnok::menu {

// Moves the selection by the frame's directions: between the featured card (-1), the grid of two
// rows of seven (0 to 13) and the strip at the foot (14).
int MoveProjectsRow(int row, const Input& input);
// The page on the code-hosting service of the card; empty when the maker gave none.
std::string ProjectUrl(int row);

}  // namespace varnok::menu
