// What the list pages of the online menus share: their heading, their status line and their
// colours. UI thread only.
#pragma once

#include <string_view>

#include "varnok/menu/core/frame.h"

namespace varnok::menu {

inline constexpr ImU32 kListVeil = 0x9e050706;
inline constexpr ImU32 kListVeilDark = 0xd2050706;
inline constexpr ImU32 kBand = 0xb8141a18;
inline constexpr ImU32 kBandDark = 0xc80a0d0c;
inline constexpr ImU32 kBandBright = 0xe0303a36;
inline constexpr ImU32 kAccent = 0xff2e10c8;
inline constexpr ImU32 kAccentDim = 0xff3a3f5a;
inline constexpr ImU32 kTextBright = 0xfff2f7f8;
inline constexpr ImU32 kTextPlain = 0xffc8d8dc;
inline constexpr ImU32 kTextDim = 0xff7d8d92;
inline constexpr ImU32 kPointsGreen = 0xff5fc48a;

// The letter-spaced caption at (40, 46), the headline below it and the short accent bar.
void ListHeading(Frame& frame, std::string_view caption, std::string_view headline);
// The letter-spaced line at (40, 140).
void ListStatus(Frame& frame, std::string_view text);
// A row's band from x 40 to 1240, with the accent bar of the player's own or a chosen row.
void ListBand(Frame& frame, float top, float height, bool bright);
// Text that ends at that stage x.
void RightAligned(Frame& frame, ImFont* font, float size, float right, float y, ImU32 colour,
                  std::string_view text);

}  // namespace varnok::menu

namespace varnok::menu {

class GameMenu;

// Back to the home page, before or during the game, with that row of it chosen.
void GoHome(GameMenu& menu, int home_row);

}  // namespace varnok::menu
