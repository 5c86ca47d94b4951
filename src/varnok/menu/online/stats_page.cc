// Page 1, the player's service record: name, rank, time in matches, score and the score events,
// all from the settings file.
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/home/home.h"
#include "varnok/menu/online/list_heading.h"
#include "varnok/menu/online/service_record.h"
#include "varnok/menu/widgets/widgets.h"

namespace varnok::menu {
namespace {

using kit::Button;

constexpr float kColumnRight = 440;
// Rows begin at the top and follow each other while they begin at most at the bottom.
constexpr float kLinesTop = 196, kLinesBottom = 600, kLineStep = 44;
// (600 - 196) / 44 is 9.18, cut to 9, plus the row at the top itself: 10 rows. The tenth begins at
// 196 + 9 * 44 = 592, still above 600.
constexpr size_t kShownLines = static_cast<size_t>((kLinesBottom - kLinesTop) / kLineStep) + 1;

void Background(Frame& frame) {
  const float s = frame.stage.scale;
  MenuBackdrop(frame);
  // The veil and the band are sized by the display, not the stage, so they also cover whatever the
  // stage leaves free at the window's edges.
  kit::Fill(frame.draw, {{0, 0}, frame.io.DisplaySize}, kListVeil);
  const float right = frame.stage.At(kColumnRight, 0).x;
  kit::Fill(frame.draw, {{0, 0}, {right, frame.io.DisplaySize.y}}, kBandDark);
  kit::Fill(frame.draw, {{right - 0.7f * s, 0}, {right + 0.7f * s, frame.io.DisplaySize.y}},
            kit::WithAlpha(kit::kCream, 0x50));
}

void Record(Frame& frame, const StatsRecord& record) {
  const Stage& stage = frame.stage;
  const float s = stage.scale;
  const kit::Fonts& fonts = *kit::GetFonts();
  kit::Text(frame.draw, fonts.plain, 26 * s, stage.At(96, 150), kit::kCream, record.name);
  RankBadge(frame, stage.At(62, 172), record.rank);
  kit::Text(frame.draw, fonts.caption, 14 * s, stage.At(96, 184), kit::kGold, record.rank_line);

  // Draws a small caption with its value 18 units below. The second figure sits 62 units under the
  // first.
  const auto figure = [&](float y, std::string_view caption, std::string_view value) {
    kit::Spaced(frame.draw, fonts.caption, 13 * s, stage.At(40, y), kit::kKhaki, caption, 2 * s);
    kit::Text(frame.draw, fonts.plain, 24 * s, stage.At(40, y + 18), kit::kCream, value);
  };
  figure(232, "TIME IN MATCHES", record.time);
  figure(232 + 62, "SCORE", record.score);
}

void Lines(Frame& frame, const StatsRecord& record) {
  const Stage& stage = frame.stage;
  const float s = stage.scale;
  const kit::Fonts& fonts = *kit::GetFonts();
  const Rect panel = stage.Box(470, 140, 1240, 640);
  kit::Fill(frame.draw, panel, kBand);
  kit::Fill(frame.draw, stage.Box(470, 140, 474, 640), kAccent);
  kit::Spaced(frame.draw, fonts.caption, 12 * s, stage.At(498, 162), kit::kKhaki, "IN THE FIELD",
              2 * s);
  // There are no rows when no `stat.` key could be read as a line, so this text takes their place.
  if (record.rows.empty()) {
    kit::Wrapped(frame.draw, fonts.caption, 15 * s, stage.At(498, 196), kTextPlain,
                 "Nothing yet. Captures, kills and the rest of your score show here after your "
                 "first match.",
                 (1240 - 28 - 498) * s);
    return;
  }
  float y = kLinesTop;
  for (const StatsRecord::Row& row : record.rows) {
    kit::Text(frame.draw, fonts.plain, 20 * s, stage.At(498, y), kit::kCream, row.title);
    // RightAligned takes the size and position in stage units, unlike kit::Text, which gets them
    // already scaled.
    RightAligned(frame, fonts.caption, 16, 1240 - 28, y + 3, kit::kGold, row.figures);
    // The rule lies 34 units under its row's top, so the tenth one is at 626, inside the panel's
    // bottom at 640.
    frame.draw->AddLine(stage.At(498, y + 34), stage.At(1240 - 28, y + 34),
                        kit::WithAlpha(kit::kCream, 0x30), s);
    y += kLineStep;
  }
}

// The record lives with the caller and is rebuilt in place. `made` is tested too, since a new
// record's `settings_at` of 0 could equal the settings' count before any change.
const StatsRecord& CurrentRecord(const Settings& settings, StatsRecord& record) {
  if (!record.made || record.settings_at != settings.changes()) {
    record = MakeStatsRecord(settings, kShownLines);
  }
  return record;
}

}  // namespace

void StatsPage(Frame& frame) {
  GameMenu& menu = frame.menu;
  menu.NotePage("stats");
  // Read anew whenever the settings change, as when a score event is folded in.
  const StatsRecord& record = CurrentRecord(menu.settings, menu.State<StatsRecord>());
  static const std::vector<Cue> kCues{{Button::B, "BACK"}};

  // Painted back to front: the later calls draw over the backdrop and the band.
  Background(frame);
  ListHeading(frame, "STATS & AWARDS", "SERVICE RECORD");
  Record(frame, record);
  Lines(frame, record);
  Prompts(frame, frame.stage.At(40, 662), kCues, 15);

  // B is read after Prompts, because a click on the BACK cue presses B in this frame's input.
  if (frame.input.b) GoHome(menu, kHomeStats);
}

}  // namespace varnok::menu
