/*
 * Adds the game's score events and the time played to the settings store, and sends the
 * leaderboard when there is something new. Events are collected on a ten-second timer in any
 * stage, while the match score and the play time advance only in the match stage. The timers, the
 * unsaved seconds and the previous stage are kept in `Scores` between frames.
 */
#include <fmt/format.h>

#include <cmath>

#include "qor/base/text.h"
#include "varnok/menu/background/background.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/online/online.h"

namespace varnok::menu {
namespace {

constexpr std::string_view kStatPrefix = "stat.";
constexpr double kScoreSeconds = 10;
constexpr float kPlayTimeSaveSeconds = 60;

struct Scores {
  bool totals_sent = false;
  double score_events_at = 0;
  double match_score_sent_at = 0;
  float match_seconds_pending = 0;
  DriverStage last_stage = kStageTitle;
};

// True, and starts the time anew, once the interval since `last` has passed.
bool Due(double& last) {
  // Exactly 10 s is not yet due. As the times start at 0, the first turn comes once the clock has
  // passed 10 s.
  if (ImGui::GetTime() - last <= kScoreSeconds) return false;
  last = ImGui::GetTime();
  return true;
}

void SendSavedTotalsOnce(GameMenu& menu, Scores& scores) {
  const Settings& settings = menu.settings;
  if (scores.totals_sent || !settings.Is("player_name_chosen", "1") ||
      settings.Is("player_name", ""))
    return;
  // Set before looking for anything to send, so that a player without statistics is not looked up
  // again in each frame.
  scores.totals_sent = true;
  bool has_played = settings.Number("match_seconds") > 0;
  // A single entry is enough, whatever its value.
  settings.ForEach(kStatPrefix, [&](std::string_view, std::string_view) { has_played = true; });
  if (has_played) SendLeaderboard(menu, "saved totals at the start");
}

// Both texts are "count,total".
std::string AddToStat(std::string_view stored, const ScoreTally& more) {
  // "3,250" and a tally of 2 events worth 100 give "5,350". An entry without a comma counts as a
  // total of 0.
  const size_t comma = stored.find(',');
  const int64_t count = qor::LeadingInteger<int32_t>(stored);
  const double total = comma == stored.npos ? 0 : LeadingNumber(stored.substr(comma + 1));
  return fmt::format("{},{:.0f}", count + more.count, total + more.total);
}

void FoldScoreEvents(GameMenu& menu) {
  const auto events = menu.game->TakeScoreEvents();
  if (events.empty()) return;
  for (const auto& [name, tally] : events) {
    const std::string key = std::string(kStatPrefix) + name;
    menu.settings.Set(key, AddToStat(menu.settings.View(key), tally));
    menu.match.score += tally.total;
  }
  menu.settings.Save();
  SendLeaderboard(menu, "new score events");
}

void CountPlayTime(Settings& settings, Scores& scores, float seconds) {
  // Up to a minute is held back to spare the settings file. With 100 stored, 60.7 pending seconds
  // give 160.7, which is stored as 160; the fraction is dropped.
  scores.match_seconds_pending += seconds;
  if (scores.match_seconds_pending < kPlayTimeSaveSeconds) return;
  const double total =
      settings.Number("match_seconds") + std::exchange(scores.match_seconds_pending, 0);
  settings.Store("match_seconds", fmt::format("{:.0f}", std::trunc(total)));
}

}  // namespace

void UpdateWalk(GameMenu& menu, DriverStage stage, float frame_seconds) {
  Scores& scores = menu.State<Scores>();
  SendSavedTotalsOnce(menu, scores);
  if (Due(scores.score_events_at)) FoldScoreEvents(menu);

  const DriverStage last_stage = std::exchange(scores.last_stage, stage);
  if (stage != kStageMatch) return;
  // Comes after the events are folded in, so that those taken in this frame do not count towards
  // the new match.
  if (last_stage != kStageMatch) menu.match = {.started_at = ImGui::GetTime()};
  if (!menu.join.joined_gid.empty() && Due(scores.match_score_sent_at)) PostMatchScore(menu);
  // Time spent loading the level is not counted.
  if (menu.game->LevelLoaded()) CountPlayTime(menu.settings, scores, frame_seconds);
}

}  // namespace varnok::menu
