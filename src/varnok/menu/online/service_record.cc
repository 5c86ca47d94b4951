/*
 * Turns the stored score events and time played into ready texts, so that the page only has to
 * draw strings. MakeStatsRecord drives it: ScoreLines parses and sorts the events, SecondsPlayed
 * bounds the time, Rank comes from stats_post, and EventTitle words each shown row. Nothing is
 * kept between calls; the caller compares `settings_at` to know when a record is out of date.
 */
#include "varnok/menu/online/service_record.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <span>

#include "qor/base/text.h"
#include "varnok/menu/online/stats_post.h"
#include "varnok/menu/widgets/chrome.h"

namespace varnok::menu {
namespace {

constexpr double kMostSeconds = 2147483647;

// "3,45.5" gives a count of 3 and 45.5 points. Without a comma the whole value is the count and
// the points are 0.
std::optional<ScoreLine> ReadLine(std::string_view event, std::string_view value) {
  const size_t comma = value.find(',');
  const auto count = qor::ParseInteger<int32_t>(value.substr(0, comma));
  if (!count || *count < 0) return std::nullopt;
  const double points =
      comma == value.npos ? 0 : std::strtod(std::string(value.substr(comma + 1)).c_str(), nullptr);
  // strtod also reads "nan" and "inf"; a NaN would break the ordering that the sort in ScoreLines
  // needs.
  if (!std::isfinite(points)) return std::nullopt;
  return ScoreLine{std::string(event), *count, points};
}

}  // namespace

std::vector<ScoreLine> ScoreLines(const Settings& settings) {
  std::vector<ScoreLine> lines;
  settings.ForEach("stat.", [&](std::string_view event, std::string_view value) {
    if (auto line = ReadLine(event, value)) lines.push_back(std::move(*line));
  });
  std::ranges::stable_sort(
      lines, [](const ScoreLine& a, const ScoreLine& b) { return a.points > b.points; });
  return lines;
}

std::string EventTitle(std::string_view event) {
  // The longest prefix goes first; with only "CQ_" taken off, "CQ_StringForFlagCapture" would read
  // "STRING FOR FLAG CAPTURE".
  if (event.size() >= 12) qor::ConsumePrefix(event, "CQ_StringFor");
  if (event.size() >= 9) qor::ConsumePrefix(event, "StringFor");
  if (event.size() >= 3) qor::ConsumePrefix(event, "CQ_");
  std::string title;
  for (size_t i = 0; i < event.size(); ++i) {
    const auto c = static_cast<unsigned char>(event[i]);
    if (i > 0 && std::isupper(c) && std::islower(static_cast<unsigned char>(event[i - 1]))) {
      title += ' ';
    }
    title += c == '_' ? ' ' : static_cast<char>(std::toupper(c));
  }
  return title;
}

double SecondsPlayed(const Settings& settings) {
  const double seconds = std::strtod(settings.Get("match_seconds", "0").c_str(), nullptr);
  // The bound keeps the cast to int64_t in MakeStatsRecord within range.
  return std::isfinite(seconds) ? std::clamp(seconds, 0.0, kMostSeconds) : 0;
}

StatsRecord MakeStatsRecord(const Settings& settings, size_t shown_lines) {
  StatsRecord record{.made = true, .settings_at = settings.changes()};
  const std::vector<ScoreLine> lines = ScoreLines(settings);
  double score = 0;
  // Sums every line, also those past `shown_lines`.
  for (const ScoreLine& line : lines) score += line.points;
  const double seconds = SecondsPlayed(settings);
  const auto whole = static_cast<int64_t>(seconds);
  record.name = settings.View("player_name", "Soldier");
  record.rank = Rank(settings, seconds);
  record.rank_line =
      fmt::format("RANK {} · {}", record.rank, qor::ToUpper(kRanks[record.rank - 1]));
  // 7384 seconds give "2 H 03 MIN"; leftover seconds are dropped.
  record.time = fmt::format("{} H {:02d} MIN", whole / 3600, whole / 60 % 60);
  record.score = fmt::format("{:.0f}", score);
  for (const ScoreLine& line : std::span(lines).first(std::min(lines.size(), shown_lines))) {
    record.rows.push_back(
        {EventTitle(line.event), fmt::format("{} x   {:+.0f}", line.count, line.points)});
  }
  return record;
}

}  // namespace varnok::menu
