// Page 1, the player's service record: name, rank, time in matches, score and the score events,
// all from the settings file.
#include <fmt/format.h>

#include "qor/base/text.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/home/home.h"
#include "varnok/menu/online/list_heading.h"
#include "varnok/menu/online/service_record.h"
#include "varnok/menu/online/stats_post.h"
#include "varnok/menu/widgets/widgets.h"

namespace varnok::menu {
namespace {

using kit::Button;

constexpr float kColumnRight = 440;
constexpr float kLinesBottom = 600;

void Background(Frame& frame) {
  const float s = frame.stage.scale;
  MenuBackdrop(frame);
  kit::Fill(frame.draw, {{0, 0}, frame.io.DisplaySize}, kListVeil);
  const float right = frame.stage.At(kColumnRight, 0).x;
  kit::Fill(frame.draw, {{0, 0}, {right, frame.io.DisplaySize.y}}, kBandDark);
  kit::Fill(frame.draw, {{right - 0.7f * s, 0}, {right + 0.7f * s, frame.io.DisplaySize.y}},
            kit::WithAlpha(kit::kCream, 0x50));
}

void Record(Frame& frame, double seconds, double score) {
  const Stage& stage = frame.stage;
  const float s = stage.scale;
  const kit::Fonts& fonts = *kit::GetFonts();
  const Settings& settings = frame.menu.settings;
  const int rank = Rank(settings, seconds);
  kit::Text(frame.draw, fonts.plain, 26 * s, stage.At(96, 150), kit::kCream,
            settings.View("player_name", "Soldier"));
  RankBadge(frame, stage.At(62, 172), rank);
  kit::Text(frame.draw, fonts.caption, 14 * s, stage.At(96, 184), kit::kGold,
            fmt::format("RANK {} · {}", rank, qor::ToUpper(kRanks[rank - 1])));

  const auto figure = [&](float y, std::string_view caption, const std::string& value) {
    kit::Spaced(frame.draw, fonts.caption, 13 * s, stage.At(40, y), kit::kKhaki, caption, 2 * s);
    kit::Text(frame.draw, fonts.plain, 24 * s, stage.At(40, y + 18), kit::kCream, value);
  };
  const auto whole = static_cast<int64_t>(seconds);
  figure(232, "TIME IN MATCHES", fmt::format("{} H {:02d} MIN", whole / 3600, whole / 60 % 60));
  figure(232 + 62, "SCORE", fmt::format("{:.0f}", score));
}

void Lines(Frame& frame, const std::vector<ScoreLine>& lines) {
  const Stage& stage = frame.stage;
  const float s = stage.scale;
  const kit::Fonts& fonts = *kit::GetFonts();
  const Rect panel = stage.Box(470, 140, 1240, 640);
  kit::Fill(frame.draw, panel, kBand);
  kit::Fill(frame.draw, stage.Box(470, 140, 474, 640), kAccent);
  kit::Spaced(frame.draw, fonts.caption, 12 * s, stage.At(498, 162), kit::kKhaki, "IN THE FIELD",
              2 * s);
  if (lines.empty()) {
    kit::Wrapped(frame.draw, fonts.caption, 15 * s, stage.At(498, 196), kTextPlain,
                 "Nothing yet. Captures, kills and the rest of your score show here after your "
                 "first match.",
                 (1240 - 28 - 498) * s);
    return;
  }
  float y = 196;
  for (const ScoreLine& line : lines) {
    if (y > kLinesBottom) break;
    kit::Text(frame.draw, fonts.plain, 20 * s, stage.At(498, y), kit::kCream,
              EventTitle(line.event));
    RightAligned(frame, fonts.caption, 16, 1240 - 28, y + 3, kit::kGold,
                 fmt::format("{} x   {:+.0f}", line.count, line.points));
    frame.draw->AddLine(stage.At(498, y + 34), stage.At(1240 - 28, y + 34),
                        kit::WithAlpha(kit::kCream, 0x30), s);
    y += 44;
  }
}

}  // namespace

void StatsPage(Frame& frame) {
  GameMenu& menu = frame.menu;
  menu.NotePage("stats");
  const std::vector<ScoreLine> lines = ScoreLines(menu.settings);
  double score = 0;
  for (const ScoreLine& line : lines) score += line.points;
  const double seconds = SecondsPlayed(menu.settings);

  Background(frame);
  ListHeading(frame, "STATS & AWARDS", "SERVICE RECORD");
  Record(frame, seconds, score);
  Lines(frame, lines);
  Prompts(frame, frame.stage.At(40, 662), {{Button::B, "BACK"}}, 15);

  if (frame.input.b) GoHome(menu, kHomeStats);
}

}  // namespace varnok::menu
