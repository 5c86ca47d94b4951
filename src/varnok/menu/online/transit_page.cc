/*
 * Builds and draws the page shown while the game joins or leaves a server. JoiningTexts and
 * LeavingTexts turn the join state and the driver's stage into a Transit, and TransitPage draws
 * from that alone. The two halves meet in `current`, an index into `steps`: JoinStep must count
 * the same rows that JoiningTexts pushes. A filled `error` changes the whole page, since no row
 * spins, the detail text gives way to it and a BACK cue appears.
 */
#include "varnok/menu/online/transit_page.h"

#include <algorithm>
#include <numbers>

#include "qor/base/text.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/widgets/widgets.h"

namespace varnok::menu {
namespace {

constexpr ImU32 kColumnFill = 0xc80b0f0d;
constexpr ImU32 kColumnEdge = 0x32d3eaf1;
constexpr ImU32 kRowLine = 0x28d3eaf1;
constexpr ImU32 kStepDone = kit::kLinen;
constexpr ImU32 kStepToCome = 0xff7f9aa2;

constexpr float kRowHeight = 41;
// The arc is 2.2 radians, about 126 degrees, and turns by 5 radians for each unit of `frame.now`.
constexpr float kSpinnerRadius = 9, kSpinnerArc = 2.2f, kSpinnerSpeed = 5;

// Shrinks by one from `size` while it is wider than `width` and above `smallest`.
float FittedSize(kit::GameFont font, std::string_view text, float size, float smallest, float width,
                 float scale) {
  while (size > smallest && kit::GameTextWidth(font, size * scale, text) > width) --size;
  // The result isn't scaled yet, while `width` is in screen pixels. At `smallest` the loop ends
  // even if the text is still too wide, so a very long title runs past `width`.
  return size;
}

void FittedHeadline(Frame& frame, ImVec2 at, float width, ImU32 colour, std::string_view text) {
  const float s = frame.stage.scale;
  const float size = FittedSize(kit::GameFont::HeadlineLarge, text, 26, 13, width, s);
  kit::GameText(frame.draw, kit::GameFont::HeadlineLarge, size * s, at, colour, text);
}

void Spinner(Frame& frame, ImVec2 centre) {
  const float s = frame.stage.scale, start = kSpinnerSpeed * static_cast<float>(frame.now);
  frame.draw->PathArcTo(centre, kSpinnerRadius * s, start, start + kSpinnerArc, 20);
  frame.draw->PathStroke(kit::kInk, ImDrawFlags_None, 2 * s);
}

void StepRow(Frame& frame, const Rect& row, std::string_view label, int index,
             const Transit& transit) {
  const float s = frame.stage.scale;
  // With `current` 2 of four steps, rows 0 and 1 are done, row 2 spins and row 3 is to come. After
  // an error row 2 looks like one to come, while 0 and 1 stay done.
  const bool current = transit.error.empty() && index == transit.current;
  const bool done = index < transit.current;
  if (current) {
    kit::PaperArt(frame.draw, row);
    kit::Fill(frame.draw, {row.min, {row.min.x + 5 * s, row.max.y}}, kit::kStampRed);
    Spinner(frame, {row.max.x - 24 * s, row.centre().y});
  }
  const ImVec2 dot(row.min.x + 30 * s, row.centre().y);
  if (done) {
    frame.draw->AddCircleFilled(dot, 5 * s, kit::kGreenBright);
  } else {
    frame.draw->AddCircle(dot, 5 * s, current ? kit::kInk : kStepToCome, 0, 1.5f * s);
  }
  const std::string upper = qor::ToUpper(label);
  const float size =
      FittedSize(kit::GameFont::HeadlineMedium, upper, 16, 10, row.width() - 70 * s, s);
  kit::GameText(frame.draw, kit::GameFont::HeadlineMedium, size * s,
                {row.min.x + 52 * s, row.centre().y - size * s / 2},
                current ? kit::kInk
                : done  ? kStepDone
                        : kStepToCome,
                upper);
  kit::Fill(frame.draw, {{row.min.x, row.max.y - 1}, row.max}, kRowLine);
}

void StepColumn(Frame& frame, const Transit& transit) {
  const Stage& stage = frame.stage;
  const float s = stage.scale;
  const Rect column = stage.Box(48, 93, 400, 620);
  kit::Fill(frame.draw, column, kColumnFill);
  kit::Outline(frame.draw, column, kColumnEdge);
  kit::Spaced(frame.draw, kit::GetFonts()->caption, 8 * s, column.min + stage.By(24, 18),
              kit::kSand, qor::ToUpper(transit.caption), 2 * s);
  FittedHeadline(frame, column.min + stage.By(24, 34), column.width() - 48 * s, kit::kCream,
                 qor::ToUpper(transit.headline));
  const float rule_y = column.min.y + 76 * s;
  kit::Fill(frame.draw, {{column.min.x, rule_y}, {column.max.x, rule_y + 1}}, kColumnEdge);
  for (size_t i = 0; i < transit.steps.size(); ++i) {
    const Rect row = Rect::Sized({column.min.x, rule_y + 1 + i * kRowHeight * s},
                                 {column.width(), kRowHeight * s});
    StepRow(frame, row, transit.steps[i], static_cast<int>(i), transit);
  }
}

void MapBand(Frame& frame, const Transit& transit) {
  const Stage& stage = frame.stage;
  const float s = stage.scale;
  const Rect picture = stage.Box(427, 93, 1232, 380);
  // MapIndexOf gives -1 for a name it doesn't know. Such a value shows the first map, and the
  // index stays inside `kMapTitles`.
  const int map =
      transit.map >= 0 && transit.map < static_cast<int>(kMapTitles.size()) ? transit.map : 0;
  frame.draw->PushClipRect(picture.min, picture.max, true);
  // The picture is drawn half as large again around the same centre, and the clip cuts it back:
  // 805 by 287 units show of 1207.5 by 430.5.
  const ImVec2 size = (picture.max - picture.min) * 1.5f;
  MapPicture(frame, Rect::Sized(picture.centre() - size / 2, size), kMapTitles[map]);
  frame.draw->PopClipRect();

  // Covers the lower 110 units of the picture, so it has to be drawn after it.
  const Rect band = stage.Box(427, 270, 1232, 380);
  kit::PaperArt(frame.draw, band);
  kit::Spaced(frame.draw, kit::GetFonts()->caption, 9 * s, band.min + stage.By(20, 12),
              kit::kInkFaint, qor::ToUpper(transit.caption), 2 * s);
  FittedHeadline(frame, band.min + stage.By(20, 30), band.width() - 40 * s, kit::kInk,
                 qor::ToUpper(transit.headline));
  const bool error = !transit.error.empty();
  kit::Wrapped(frame.draw, kit::GetFonts()->plain, 11.5f * s, band.min + stage.By(20, 66),
               error ? kit::kStampRed : kit::kInkSoft, error ? transit.error : transit.detail,
               band.width() - 40 * s);
}

}  // namespace

int MapIndexOf(std::string_view name) {
  const auto at = std::ranges::find(kMapTitles, name);
  return at == kMapTitles.end() ? -1 : static_cast<int>(at - kMapTitles.begin());
}

// A game that is still starting puts one more row on top, which moves each later step down by one.
// In a match the step is 2, or 3 with that row; while joining it is 1 or 2; otherwise 0 or 1.
// Below the main menu stage it is the top row in both cases.
int JoinStep(int stage, bool game_still_starting) {
  const int starting = game_still_starting;
  if (stage < kStageMainMenu) return 0;
  if (stage == kStageMatch) return starting + 2;
  if (stage == kStageJoining) return starting + 1;
  return starting;
}

Transit JoiningTexts(const GameMenu& menu, int stage) {
  const JoinState& join = menu.join;
  const bool failed = join.walk_failed;
  if (join.in_tutorial) {
    return {.map = 0,
            .caption = failed ? "The tutorial did not start" : "Training",
            .headline = "Wake Island",
            .detail = "The game's tutorial",
            .steps = {"Loading the training ground"},
            .current = 0,
            .error = failed ? "The training level did not load." : ""};
  }
  Transit transit{
      .map = MapIndexOf(join.map),
      .caption = failed ? "The join did not go through" : "Joining",
      .headline = join.map.empty() ? "Varnok" : join.map,
      .detail = join.name,
      .current = JoinStep(stage, join.waits_for_game),
      .error = failed ? "Could not join the server. It may be full, or it stopped." : ""};
  // The order of these rows is what JoinStep's numbers refer to; a new row has to be counted there
  // too.
  if (join.waits_for_game) transit.steps.emplace_back("Starting the game");
  transit.steps.emplace_back("Connecting");
  transit.steps.emplace_back("Joining the server");
  transit.steps.push_back(join.map.empty() ? "Loading the map" : "Loading " + join.map);
  return transit;
}

Transit LeavingTexts(const GameMenu& menu, int stage) {
  const JoinState& join = menu.join;
  const int map = MapIndexOf(join.map);
  // Once out of the match, the first step is done and the return to the menu is under way.
  const int current = stage == kStageMatch ? 0 : 1;
  // A lost connection is tested before the tutorial and wins over it. Its one step takes the
  // default `current` of 0, so it spins.
  if (menu.leaving.lost_notice) {
    return {.map = map,
            .caption = "The connection to the server was lost",
            .headline = "Disconnected",
            .detail = join.name,
            .steps = {"Back to the main menu"}};
  }
  if (join.in_tutorial) {
    return {.map = map,
            .caption = "Exit game",
            .headline = "Leaving the tutorial",
            .steps = {"Leaving the training ground", "Back to the main menu"},
            .current = current};
  }
  return {.map = map,
          .caption = "Exit game",
          .headline = "Leaving the match",
          .detail = join.name,
          .steps = {"Leaving the server", "Back to the main menu"},
          .current = current};
}

void TransitPage(Frame& frame, const Transit& transit) {
  MenuBackdrop(frame);
  StepColumn(frame, transit);
  MapBand(frame, transit);
  // Without an error there is no cue. With one, the cue only feeds B into the input; acting on it
  // is left to the caller.
  if (!transit.error.empty()) {
    Prompts(frame, frame.stage.At(48, 662), {{kit::Button::B, "BACK"}}, 15);
  }
  MenuChrome(frame);
  MenuFoot(frame, /*stamp=*/true, /*content_bottom=*/620);
}

}  // namespace varnok::menu
