#include "varnok/kit/fonts.h"

#include <span>
#include <string>

#include "qor/base/file.h"
#include "qor/logging/log.h"
#include "varnok/kit/atlas.h"
#include "varnok/kit/buttons.h"

namespace varnok::kit {
namespace {

namespace fs = std::filesystem;

constexpr float kHeadingSize = 64;
constexpr float kCaptionSize = 26;
// The characters that a font lacks (the cross of the direction pad, say) come from this one.
constexpr char kWideCoverageFile[] = "truetype/dejavu/DejaVuSans.ttf";

struct Candidate {
  const char* file;
  const char* name;
  bool in_system_folder = false;
  float width = 1;
};

// In the order of preference; when none is there, the menu's own fonts stand in.
constexpr Candidate kHeadingFonts[] = {
    {"BigShouldersStencilDisplay-Black.ttf", "Big Shoulders Stencil Display"},
    {"BigShouldersStencilDisplay-ExtraBold.ttf", "Big Shoulders Stencil Display"},
    {"BigShouldersStencilDisplay-Bold.ttf", "Big Shoulders Stencil Display"},
    {"STENCIL.TTF", "Windows' Stencil, narrowed", /*in_system_folder=*/true, /*width=*/0.74f},
};
constexpr Candidate kCaptionFonts[] = {
    {"SpecialElite-Regular.ttf", "Special Elite"},
    {"courbd.ttf", "Courier New Bold", /*in_system_folder=*/true},
};

struct Choice {
  ImFont* font;
  std::string name;
  float width = 1;
};

// The fallbacks are the menu's own fonts, which are Oswald only where its files are there.
struct MenuFont {
  const char* file;
  const char* name;
};
constexpr MenuFont kOswaldFonts[] = {
    {"Oswald-Bold.ttf", "Oswald Bold"},
    {"Oswald-Medium.ttf", "Oswald"},
};

Fonts g_fonts;

// What the log calls a fallback font: the file that the atlas loaded it from.
std::string NameOf(const ImFont* font) {
  if (!font) return "none";
  const std::string file = font->GetDebugName();
  for (const MenuFont& oswald : kOswaldFonts) {
    if (file == oswald.file) return oswald.name;
  }
  return fs::path(file).stem().native();
}

Choice LoadFirst(ImFontAtlas* atlas, const fs::path& program_dir,
                 std::span<const Candidate> candidates, float size, ImFont* otherwise) {
  for (const Candidate& candidate : candidates) {
    ImFont* font = candidate.in_system_folder
                       ? AddFontFile(atlas, fs::path(kSystemFontsDir) / candidate.file, size)
                       : AddOwnFont(atlas, program_dir, candidate.file, size);
    if (font) return {font, candidate.name, candidate.width};
  }
  return {otherwise, NameOf(otherwise)};
}

ImFont* Add(ImFontAtlas* atlas, const fs::path& file, float size, float drop, bool merge) {
  if (!qor::IsFile(file)) return nullptr;
  ImFontConfig config;
  config.Flags = ImFontFlags_NoLoadError;
  config.GlyphOffset.y = drop * size;
  config.MergeMode = merge;
  return atlas->AddFontFromFileTTF(file.c_str(), size, &config);
}

}  // namespace

const Fonts* GetFonts() { return &g_fonts; }

ImFont* AddFontFile(ImFontAtlas* atlas, const fs::path& file, float size, float drop) {
  ImFont* font = Add(atlas, file, size, drop, /*merge=*/false);
  const fs::path coverage = fs::path(kSystemFontsDir) / kWideCoverageFile;
  if (font && file.filename() != coverage.filename()) {
    Add(atlas, coverage, size, drop, /*merge=*/true);
  }
  return font;
}

ImFont* AddOwnFont(ImFontAtlas* atlas, const fs::path& program_dir, const char* name, float size,
                   float drop) {
  return AddFontFile(atlas, program_dir / "fonts" / name, size, drop);
}

float DropOf(const ImFont* font) {
  if (!font) return 0;
  const ImFontConfig& source = *font->Sources[0];
  return source.SizePixels > 0 ? source.GlyphOffset.y / source.SizePixels : 0;
}

void LoadFonts(ImFontAtlas* atlas, const fs::path& program_dir, ImFont* plain, ImFont* bold) {
  const Choice heading = LoadFirst(atlas, program_dir, kHeadingFonts, kHeadingSize, bold);
  const Choice caption = LoadFirst(atlas, program_dir, kCaptionFonts, kCaptionSize, plain);
  g_fonts = {heading.font, caption.font, plain, bold, heading.width};
  QOR_LOG_INFO("VN launcher fonts: headings {}, captions {}", heading.name, caption.name);
  SetGlyphDir(program_dir / "glyphs");
  ForgetAtlasRects();
  KeepTextSizes();
}

}  // namespace varnok::kit
