// The cards beside the home page's rows, and the rules that fill them.
#pragma once

#include <vector>

#include "varnok/menu/core/frame.h"
#include "varnok/online/registry/server_info.h"
#include "varnok/settings/settings.h"

namespace varnok::menu {

// The listed server with room that Quick Play favours: not at tick 75 or 100, at this run's tick
// rate before another, then with the most players, then the first listed. Null when none has room.
const ServerInfo* FavouredServer(const std::vector<ServerInfo>& servers, int tick_rate);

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
