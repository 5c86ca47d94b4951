// The cards beside the home page's rows, and the rules that fill them.
#pragma once

#include "varnok/menu/core/frame.h"
#include "varnok/settings/settings.h"

namespace varnok::menu {

// How far the player is through the rank, from the minutes in the field.
struct RankStep {
  float fraction = 1;
  // Whole minutes to the next rank; 0 at the top.
  int minutes_left = 0;
};
RankStep RankProgress(int rank, double minutes);
// The sum of the points after the comma of every "stat." value.
double StatsScore(const Settings& settings);

// What the cards report of the frame.
struct CardClicks {
  bool quick_play = false;
  bool community = false;
  bool steam = false;
};

// The Quick Play card, the play-test notice, the service record and the two service cards.
CardClicks DrawHomeCards(Frame& frame, bool online);

}  // namespace varnok::menu
