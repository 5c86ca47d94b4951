#include "varnok/menu/widgets/fonts.h"

#include <initializer_list>
#include <map>
#include <string>

#include "qor/logging/log.h"
#include "varnok/menu/api/ports.h"

namespace varnok::menu {
namespace {

namespace fs = std::filesystem;

struct Family {
  const char* regular;
  const char* bold;
};

// In the order of preference.
constexpr Family kFamilies[] = {
    {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf"},
    {"NotoSans-Regular.ttf", "NotoSans-Bold.ttf"},
    {"OpenSans-Regular.ttf", "OpenSans-Bold.ttf"},
    {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"},
};

// The pages are laid out for Oswald, whose medium letters stand low in their line. Without its
// files the plain family stands in: its bold as it is, and its regular in place of Oswald-Medium
// moved down by this share of its size.
constexpr float kStandInDrop = 0.15f;

struct PlainFonts {
  ImFont* plain = nullptr;
  ImFont* plain_small = nullptr;
  ImFont* plain_bold = nullptr;
  // Empty when no family was found.
  fs::path regular_file;
};

// The first path of each file name.
std::map<std::string, fs::path> FilesBelow(const fs::path& folder) {
  std::map<std::string, fs::path> files;
  std::error_code error;
  fs::recursive_directory_iterator walk(folder, fs::directory_options::skip_permission_denied,
                                        error);
  for (; !error && walk != fs::end(walk); walk.increment(error)) {
    files.try_emplace(walk->path().filename(), walk->path());
  }
  return files;
}

PlainFonts LoadPlainFamily(ImFontAtlas* atlas, const fs::path& folder) {
  const auto files = FilesBelow(folder);
  for (const Family& family : kFamilies) {
    if (!files.contains(family.regular)) continue;
    const fs::path& regular = files.at(family.regular);
    const fs::path& bold = files.contains(family.bold) ? files.at(family.bold) : regular;
    QOR_LOG_INFO("VN menu fonts: plain lettering from {} and {}", regular.native(), bold.native());
    return {kit::AddFontFile(atlas, regular, 32), kit::AddFontFile(atlas, regular, 22),
            kit::AddFontFile(atlas, bold, 32), regular};
  }
  QOR_LOG_INFO("VN menu fonts: no plain font under {}: Oswald instead", folder.native());
  return {};
}

ImFont* FirstOf(ImFontAtlas* atlas, std::initializer_list<ImFont*> fonts) {
  for (ImFont* font : fonts) {
    if (font) return font;
  }
  return atlas->Fonts.empty() ? atlas->AddFontDefault() : atlas->Fonts.front();
}

}  // namespace

void LoadMenuFonts(ImFontAtlas* atlas, const fs::path& program_dir,
                   const fs::path& system_fonts_dir) {
  const PlainFonts system = LoadPlainFamily(atlas, system_fonts_dir);
  ImFont* oswald_bold = kit::AddOwnFont(atlas, program_dir, "Oswald-Bold.ttf", 44);
  ImFont* oswald_medium = kit::AddOwnFont(atlas, program_dir, "Oswald-Medium.ttf", 30);
  QOR_LOG_INFO("VN menu fonts: Oswald from {} ({})", (program_dir / "fonts").native(),
               oswald_bold ? "loaded" : "not there");
  if (!oswald_medium && !system.regular_file.empty()) {
    oswald_medium = kit::AddFontFile(atlas, system.regular_file, 22, kStandInDrop);
  }

  PublishMenuFonts(FirstOf(atlas, {system.plain, oswald_medium, oswald_bold}),
                   FirstOf(atlas, {system.plain_bold, oswald_medium, oswald_bold}));
  kit::LoadFonts(atlas, program_dir,
                 FirstOf(atlas, {oswald_medium, system.plain_small, oswald_bold}),
                 FirstOf(atlas, {oswald_bold, system.plain_bold, oswald_medium}));
}

}  // namespace varnok::menu
