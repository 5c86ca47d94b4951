// The player's career totals and match score, posted to the registry, and the rank that the time
// played earns. Building a post reads the settings on the UI thread; the tries run on a worker
// that holds only its copy.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "varnok/online/net/json_line.h"
#include "varnok/settings/settings.h"

namespace varnok::menu {

// From 1 to 23: the `rank` setting when it names one, else by the minutes in `seconds`.
int Rank(const Settings& settings, double seconds);

// The soldier name as the registry takes it: letters, digits, "_" and blanks.
std::string PostedName(std::string_view name);

// One post of the totals and what its tries log.
struct StatsPost {
  JsonLine request;
  // The rank and the achievements go only to a backend on this PC.
  bool test_progression = false;
  std::string name;
  double score = 0;
  double seconds = 0;
  std::string reason;
  // A newer post ends the tries of this one.
  uint64_t number = 0;
};

// Empty when there is no name to post for. Each post made supersedes the ones before it.
std::optional<StatsPost> BuildStatsPost(const Settings& settings, std::string_view reason);

// The tries of a post, on the calling thread: `wait` sleeps, `send` is the registry request.
using StatsWait = std::function<void(std::chrono::seconds)>;
using StatsSend = std::function<bool(const JsonLine& request, std::string& answer)>;
void RunStatsPost(const StatsPost& post, const StatsWait& wait, const StatsSend& send);

// The match score's request; empty without a name.
std::optional<JsonLine> MatchScoreRequest(const Settings& settings, std::string_view gid,
                                          double score);

}  // namespace varnok::menu
