#pragma once

#include <filesystem>

#include "varnok/app/info/folders.h"
#include "varnok/kit/fonts.h"

namespace varnok::menu {

// Loads the plain fonts of `MenuFont` and the kit's. Whatever files are missing, none stays null.
void LoadMenuFonts(ImFontAtlas* atlas, const std::filesystem::path& program_dir = ExecutableDir(),
                   const std::filesystem::path& system_fonts_dir = kit::kSystemFontsDir);

}  // namespace varnok::menu
