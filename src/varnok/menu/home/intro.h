// The timelines of the intro cards, apart from their drawing.
#pragma once

#include <optional>
#include <string_view>

namespace varnok::menu {

// The rating card shows for this long before the music and the cards begin.
inline constexpr double kIntroRatingSeconds = 3;

// One picture of the intro at one moment.
struct IntroCard {
  std::string_view name;
  // Covering the 16:9 area in place of keeping its own shape.
  bool stretch = false;
  double opacity = 1;
};

// The seconds from the page's first frame at which the intro ends by itself.
double IntroLength(bool maker_card);
// What shows `t` seconds after the page's first frame; nothing between the cards.
std::optional<IntroCard> IntroCardAt(double t, bool maker_card);
// Whether the intro is over at `t`, with a skip pressed or not.
bool IntroEnds(double t, bool maker_card, bool skip);

}  // namespace varnok::menu
