// The stats page's reading of the `stat.` keys: one line for each score event with how often it
// happened and the points it brought, and the texts that the page draws. Nothing here draws.
#pragma once

#include <cstddef>
#include <cstdint>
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

// The stats page's texts, as one set of settings gives them. The page keeps one and makes it anew
// when the settings change.
struct StatsRecord {
  struct Row {
    std::string title;
    // The count and the points.
    std::string figures;
  };

  bool made = false;
  // The settings' count of changes when it was made.
  uint64_t settings_at = 0;
  std::string name;
  int rank = 1;
  std::string rank_line;
  std::string time;
  std::string score;
  // The lines with the most points, at most `shown_lines` of them, most first.
  std::vector<Row> rows;
};

StatsRecord MakeStatsRecord(const Settings& settings, size_t shown_lines);

}  // namespace varnok::menu
