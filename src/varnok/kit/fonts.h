// The kit's four fonts. The atlas owns them.
#pragma once

#include <imgui.h>

#include <filesystem>

namespace varnok::kit {

inline constexpr char kSystemFontsDir[] = "/usr/share/fonts";

// All null until `LoadFonts`.
struct Fonts {
  ImFont* heading = nullptr;
  // A typewriter face.
  ImFont* caption = nullptr;
  ImFont* plain = nullptr;
  ImFont* bold = nullptr;
  // Narrows what `Spaced` draws and measures in the heading font.
  float heading_width = 1;
};

const Fonts* GetFonts();

// Loads the heading and caption fonts from "fonts" in the program's folder, and makes "glyphs"
// there the folder of the button pictures. Once for each atlas, before its first frame.
void LoadFonts(ImFontAtlas* atlas, const std::filesystem::path& program_dir, ImFont* plain,
               ImFont* bold);

// Null when the file is missing. `drop` moves the letters down by that share of their size. The
// characters that the file lacks come from the system's DejaVu Sans, when it is there.
ImFont* AddFontFile(ImFontAtlas* atlas, const std::filesystem::path& file, float size,
                    float drop = 0);
// The same for a file in the program's own fonts folder.
ImFont* AddOwnFont(ImFontAtlas* atlas, const std::filesystem::path& program_dir, const char* name,
                   float size, float drop = 0);
// What the font was added with.
float DropOf(const ImFont* font);

}  // namespace varnok::kit
