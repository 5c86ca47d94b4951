// The stats page's reading of the `stat.` keys: one line for each score event with how often it
// happened and the points it brought. Nothing here draws.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "varnok/settings/settings.h"

namespace varnok::menu {

struct ScoreLine {
  // The event's name, as the key has it after "stat.".
  std::string event;
  int count = 0;
  double points = 0;
};

// The lines of the keys that hold a count of 0 or more and finite points, most points first.
std::vector<ScoreLine> ScoreLines(const Settings& settings);
// "FLAG CAPTURE" for "CQ_StringForFlagCapture".
std::string EventTitle(std::string_view event);
// The seconds played, within 0 and the largest 32-bit number.
double SecondsPlayed(const Settings& settings);

}  // namespace varnok::menu
