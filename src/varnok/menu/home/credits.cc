// Page 9: who made the program, the original game, and what it is built with.
#include <array>

#include "qor/base/text.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/home/home.h"
#include "varnok/menu/home/home_state.h"
#include "varnok/menu/home/tall_layout.h"
#include "varnok/menu/maker_config.h"
#include "varnok/menu/widgets/widgets.h"

namespace varnok::menu {
namespace {

// The kind sets a line's font, size and colour, and how much height it takes in DrawLine.
enum class LineKind { kHeading, kName, kPlain, kGap };

struct CreditLine {
  LineKind kind;
  std::string_view text;
};

// The size must match the list. A longer list does not compile, while a shorter one is filled up
// with empty lines of kind kHeading, the first value, each taking 40 units. The lines hold views,
// so the texts from Maker() must outlive their use.
std::array<CreditLine, 17> CreditLines() {
  const MakerConfig& maker = Maker();
  return {{
      {LineKind::kHeading, "VARNOK OSTREL"},
      {LineKind::kName, maker.maker_name},
      {LineKind::kPlain,
       "A fan project: your own copy of the Xbox 360 game on PC, with its servers, menus and "
       "renderer made new."},
      {LineKind::kGap, ""},
      {LineKind::kHeading, "THE ORIGINAL GAME"},
      {LineKind::kName, maker.original_game},
      {LineKind::kPlain, maker.not_endorsed},
      {LineKind::kPlain,
       "the game's pictures, sounds and text come from your own copy, on your PC only."},
      {LineKind::kGap, ""},
      {LineKind::kHeading, "BUILT WITH"},
      {LineKind::kPlain,
       "QorLink SDK (the recompiler and its runtime) and the parts it is built on"},
      {LineKind::kPlain, maker.renderer_credit},
      // What this build links and ships.
      {LineKind::kPlain,
       "SDL3, Dear ImGui, Vulkan Memory Allocator, glslang, SPIRV-Tools, SPIRV-Cross"},
      {LineKind::kPlain, "FFmpeg, xxHash, zlib, stb, spdlog, fmt, toml++"},
      {LineKind::kPlain,
       "the lettering is your system's own: Liberation Sans, Noto Sans, Open Sans or DejaVu Sans"},
      {LineKind::kGap, ""},
      // The installed folder carries them; the system's own libraries keep theirs with the system.
      {LineKind::kPlain,
       "The licences of what it carries are in the folder 'licences' next to varnok."},
  }};
}

// Gives how far the line moves the pen down, in units.
float DrawLine(ImDrawList* draw, const TallLayout& at, ImVec2 pen, const CreditLine& line) {
  // Dereferenced without a check, so the fonts must be loaded before the page is drawn.
  const kit::Fonts& fonts = *kit::GetFonts();
  const float k = at.k;
  switch (line.kind) {
    case LineKind::kHeading:
      kit::Spaced(draw, fonts.caption, 20 * k, pen, kit::kKhaki, line.text, 4 * k);
      return 40;
    case LineKind::kName:
      kit::Spaced(draw, fonts.bold, 30 * k, pen, kit::kCream, qor::ToUpper(line.text), 3 * k);
      return 48;
    case LineKind::kPlain:
      kit::Text(draw, fonts.caption, 19 * k, pen, kit::kSand, line.text);
      return 30;
    case LineKind::kGap:
      return 22;
  }
  // Reached only by a value outside the enumeration, since each kind returns above; such a line
  // takes no height.
  return 0;
}

}  // namespace

// The credits and the controls pages share this heading. The top is given in units and scaled
// here, so callers must not multiply it by k themselves.
void TallTitle(ImDrawList* draw, const TallLayout& at, float top, std::string_view title) {
  const float k = at.k;
  // The game's own lettering needs both the heading font and the game's font to be ready. Until
  // then Heading draws the title, so the page never waits for them.
  if (kit::GetFonts()->heading && kit::GameFontReady(kit::GameFont::HeadlineLarge)) {
    // The game's font is drawn smaller and lower than the fallback to suit the same space: 0.72 *
    // 78 is about 56 units high, and a top of 150 becomes about 161.
    kit::GameText(draw, kit::GameFont::HeadlineLarge, 0.72f * 78 * k,
                  {at.left - 4 * k, (top + 0.14f * 78) * k}, kit::kCream, title);
  } else {
    kit::Heading(draw, 78 * k, {at.left - 4 * k, top * k}, kit::kCream, title, 0);
  }
}

void CreditsPage(Frame& frame) {
  GameMenu& menu = frame.menu;
  menu.NotePage("credits");
  const TallLayout at(frame.io.DisplaySize);
  const float k = at.k;
  MenuBackdrop(frame);
  kit::Fill(frame.draw, {{0, 0}, at.display}, 0xc40b0e0c);
  kit::Brand(frame.draw, {at.left, 58 * k}, 0.9f * k);
  TallTitle(frame.draw, at, 150, "CREDITS");
  kit::Fill(frame.draw, {{at.left, 246 * k}, {at.left + 64 * k, 252 * k}}, kit::kStampRed);

  // The pen runs in units and is scaled only when a line is drawn. The first block takes 40 + 48 +
  // 30 + 22 = 140, so the second heading starts at 440; all seventeen lines take 552 and end at
  // 852.
  float y = 300;
  for (const CreditLine& line : CreditLines()) {
    y += DrawLine(frame.draw, at, {0.08f * at.display.x, y * k}, line);
  }
  const float line = at.display.y - 64 * k;
  const float picture =
      kit::Glyph(frame.draw, PromptStyle(menu), kit::Button::B, "Esc", {at.left, line}, 34 * k);
  kit::Spaced(frame.draw, kit::GetFonts()->bold, 24 * k,
              {at.left + picture + 10 * k, line - 14 * k}, kit::kSand, "BACK", 3 * k);

  if (frame.input.b) {
    // Set before the change of page, so that help reopens on the credits entry.
    menu.State<HelpState>().row = kHelpCredits;
    menu.page = Page::kHelp;
  }
}

}  // namespace varnok::menu
