/*
 * Draws the parts that the list pages have in common and leads back to the home page. Positions
 * and sizes come in stage units and are scaled here, so callers pass them unscaled. The functions
 * keep no state of their own; a page calls them again in every frame.
 */
#include "varnok/menu/online/list_heading.h"

#include "varnok/kit/kit.h"

namespace varnok::menu {

void ListHeading(Frame& frame, std::string_view caption, std::string_view headline) {
  const Stage& stage = frame.stage;
  const float s = stage.scale;
  const kit::Fonts& fonts = *kit::GetFonts();
  kit::Spaced(frame.draw, fonts.caption, 12 * s, stage.At(40, 46), kit::kKhaki, caption, 3 * s);
  constexpr float kSize = 40;
  // The game's own face is drawn at 0.72 * 40 = 28.8 and 5.6 lower; until it is ready the heading
  // font stands in at the full 40.
  if (fonts.heading && kit::GameFontReady(kit::GameFont::HeadlineLarge)) {
    kit::GameText(frame.draw, kit::GameFont::HeadlineLarge, 0.72f * kSize * s,
                  stage.At(38, 66 + 0.14f * kSize), kit::kCream, headline);
  } else {
    kit::Text(frame.draw, fonts.heading, kSize * s, stage.At(38, 66), kit::kCream, headline);
  }
  kit::Fill(frame.draw, stage.Box(40, 120, 80, 124), kAccent);
}

void ListStatus(Frame& frame, std::string_view text) {
  const float s = frame.stage.scale;
  kit::Spaced(frame.draw, kit::GetFonts()->caption, 14 * s, frame.stage.At(40, 140), kit::kGold,
              text, 2 * s);
}

void ListBand(Frame& frame, float top, float height, bool bright) {
  const Rect band = frame.stage.Box(40, top, 1240, top + height);
  kit::Fill(frame.draw, band, bright ? kBandBright : kBand);
  if (bright) kit::Fill(frame.draw, frame.stage.Box(40, top, 44, top + height), kAccent);
}

void RightAligned(Frame& frame, ImFont* font, float size, float right, float y, ImU32 colour,
                  std::string_view text) {
  const float s = frame.stage.scale;
  // Already in pixels, so it is subtracted after At has scaled the position.
  const float width = kit::TextWidth(font, size * s, text);
  kit::Text(frame.draw, font, size * s, frame.stage.At(right, y) - ImVec2(width, 0), colour, text);
}

}  // namespace varnok::menu

#include "varnok/menu/core/game_menu.h"

namespace varnok::menu {

void GoHome(GameMenu& menu, int home_row) {
  menu.menu_row = home_row;
  menu.page = menu.launcher.mode ? Page::kLauncherHome : Page::kMainMenu;
}

}  // namespace varnok::menu
