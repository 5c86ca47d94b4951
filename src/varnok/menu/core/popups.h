#pragma once

#include "varnok/menu/core/frame.h"

namespace varnok::menu {

// Draws the first of the menu's `popups` that is raised, if any.
void DrawTopPopup(Frame& frame);

}  // namespace varnok::menu
