// The pictures of the menus that the title takes from its menu archive, as the game takes its own:
// a texture resource's tiled texels go into physical memory as they lie in the entry.
#pragma once

#include "sample/title/d3d/resources.h"

namespace sample {

// Reports each picture that it cannot read.
void LoadMenuPictures();

// The main menu's picture of the island, or null when the archive lacks it.
const d3d::Texture* MainNavPicture();

}  // namespace sample
