// The server browser's chips, search box, table and details panel.
#include <fmt/format.h>

#include <cmath>
#include <numbers>

#include "qor/base/text.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/online/browser_parts.h"
#include "varnok/menu/online/region_flags.h"
#include "varnok/menu/online/saved_servers.h"
#include "varnok/menu/widgets/widgets.h"

namespace varnok::menu {
namespace {

namespace colour = browser_colour;

// In seconds. Two clicks on the same row count as a double click when they are at most this far
// apart.
constexpr double kDoubleClick = 0.45;
// In stage units for each notch of the wheel: 72 is two rows of 36.
constexpr float kWheelStep = 72;
// The label of the button beside JOIN, which the strip gives Y too.
constexpr std::string_view kFavouriteLabel = "FAVOURITE";

// The x is in stage units from the table's left edge. The head and the cells below it both use it,
// so a changed number moves both.
struct Column {
  std::string_view head;
  float x;
};
// The order has to match ColumnIndex and kCells, since all three are indexed by the same number.
// The x values have to rise, because each one also sets where the column before it is clipped.
constexpr Column kHeads[] = {{"SERVER", 14},   {"MAP", 296},  {"REGION", 432},
                             {"PLAYERS", 566}, {"TICK", 676}, {"PING", 736}};
enum ColumnIndex {
  kServerColumn,
  kMapColumn,
  kRegionColumn,
  kPlayersColumn,
  kTickColumn,
  kPingColumn
};

// The pointer is followed without a check, so the fonts have to be loaded before any piece of the
// page is drawn.
const kit::Fonts& Fonts() { return *kit::GetFonts(); }

// ---- Chips and search

struct ChipLook {
  ImU32 fill;
  ImU32 text;
  bool border;
};
constexpr ChipLook kChipOn{kit::kPlate, kit::kChalk, false};
constexpr ChipLook kChipOff{kit::kPaper, kit::kInk, true};

// An empty region means that the filter is off. A region that FindRegion does not know is shown by
// its own text, in capitals.
std::string RegionChipLabel(std::string_view region) {
  if (region.empty()) return "REGION: ALL";
  const Region* known = FindRegion(region);
  return "REGION: " + qor::ToUpper(known ? known->label : region);
}

// The left edge is fixed and `right` is in stage units, so wider chips make the box narrower.
// Drawing comes before the click is looked at, so what a click changes is seen in the next frame.
void SearchBox(Frame& frame, BrowserState& browser, float right) {
  const Stage& stage = frame.stage;
  const float s = stage.scale;
  const Rect box = stage.Box(679, 159, right, 193);
  const bool typing = browser.search_typing;
  kit::Fill(frame.draw, box, typing ? kit::kPaperLight : kit::kPaper);
  kit::Outline(frame.draw, box, typing ? kit::kGreen : kit::kPaperEdge, typing ? 2 * s : 1);
  const ImVec2 glass(box.min.x + 16 * s, box.centre().y - 1 * s);
  frame.draw->AddCircle(glass, 4.5f * s, kit::kInkFaint, 0, 1.6f * s);
  frame.draw->AddLine(glass + stage.By(3.2f, 3.2f), glass + stage.By(7, 7), kit::kInkFaint, 2 * s);

  const std::string& search = browser.query.search;
  ImFont* font = Fonts().bold;
  const ImVec2 text_at(box.min.x + 30 * s, box.centre().y - 13.75f * s * 0.6f);
  if (search.empty() && !typing) {
    kit::Text(frame.draw, font, 13.75f * s, text_at, kit::kInkFaint, "Search servers");
  } else {
    kit::Text(frame.draw, font, 13.75f * s, text_at, kit::kInk, search);
  }
  // The caret shows for the first 0.6 s of each second. It stands after the whole text, as there
  // is no editing position inside it.
  if (typing && frame.now - std::floor(frame.now) < 0.6) {
    const float x = text_at.x + kit::TextWidth(font, 13.75f * s, search) + 1;
    kit::Fill(frame.draw, {{x, box.min.y + 8 * s}, {x + 1.5f * s, box.max.y - 8 * s}}, kit::kInk);
  }
  // The clearing cross takes the last 26 units of the box. It lies inside the box, so a click is
  // tested against it first, or the click would just start typing.
  const Rect cross{{box.max.x - 26 * s, box.min.y}, box.max};
  if (!search.empty()) {
    const ImVec2 c = cross.centre();
    frame.draw->AddLine(c - stage.By(4, 4), c + stage.By(4, 4), kit::kInkFaint, 1.6f * s);
    frame.draw->AddLine(c + stage.By(-4, 4), c + stage.By(4, -4), kit::kInkFaint, 1.6f * s);
  }
  if (!ImGui::IsMouseClicked(ImGuiMouseButton_Left)) return;
  if (!search.empty() && cross.Hovered()) {
    // The list is about to change, so the old row number and scroll offset no longer fit it.
    browser.query.search.clear();
    browser.selected = 0;
    browser.scroll = 0;
    browser.search_typing = false;
    return;
  }
  // A click anywhere outside the box, on a table row for instance, takes the keys away from it
  // again.
  browser.search_typing = box.Hovered();
}

// ---- Table

ImU32 RowText(const ServerInfo& server, bool selected) {
  // Selection is tested first: a full server's faint text would be hard to read on the selected
  // row's green.
  if (selected) return kit::kCream;
  return IsFull(server) ? kit::kInkFaint : kit::kInk;
}

// `at` is the left end of the picture's middle line, as for the other pictograms. Y grows
// downwards, so the arc from pi to 2 pi is the upper half of a circle, which gives the shoulders.
void PersonPictogram(ImDrawList* draw, ImVec2 at, float s, ImU32 colour) {
  draw->AddCircleFilled(at + ImVec2(6.5f * s, -3.5f * s), 2.7f * s, colour, 12);
  draw->PathArcTo(at + ImVec2(6.5f * s, 5.5f * s), 5.2f * s, std::numbers::pi_v<float>,
                  2 * std::numbers::pi_v<float>, 12);
  draw->PathFillConvex(colour);
}

// Three bars, each 3 high and 4 apart, start at -5.5, -1.5 and 2.5, so the last ends at 5.5 and
// the stack is centred on `at`. It is 13 wide like the person, which lets ServerCell move on by
// one fixed step.
void RackPictogram(ImDrawList* draw, ImVec2 at, float s, ImU32 colour) {
  for (int bar = 0; bar < 3; ++bar) {
    const ImVec2 top = at + ImVec2(0, (-5.5f + 4 * bar) * s);
    draw->AddRectFilled(top, top + ImVec2(13 * s, 3 * s), colour);
    draw->AddRectFilled(top + ImVec2(9.5f * s, 0.8f * s), top + ImVec2(11.2f * s, 2.2f * s),
                        colour::kRackLight);
  }
}

void Padlock(ImDrawList* draw, ImVec2 at, float s, ImU32 colour) {
  draw->AddRectFilled(at + ImVec2(0, -1 * s), at + ImVec2(9 * s, 5 * s), colour);
  // The shackle is the upper half circle around the middle of the body's top edge. It is stroked,
  // not filled, so that it stays open.
  draw->PathArcTo(at + ImVec2(4.5f * s, -1 * s), 3 * s, std::numbers::pi_v<float>,
                  2 * std::numbers::pi_v<float>, 10);
  draw->PathStroke(colour, ImDrawFlags_None, 1.6f * s);
}

// Returns the badge's width in pixels, so that the caller can place the name after it. The number
// is the one that ServerRate makes of the tick, whereas TickCell prints the tick itself.
float TickBadge(ImDrawList* draw, ImVec2 at, float s, int tick, bool selected) {
  const int rate = ServerRate(tick);
  // Just a rate of exactly 30 gets the plain badge. On a selected row both kinds look the same, as
  // the colours are replaced below.
  const bool fast = rate != 30;
  const std::string text = fmt::format("{} HZ", rate);
  ImFont* font = Fonts().bold;
  const float width = kit::SpacedWidth(font, 7.5f * s, text, s) + 10 * s;
  const Rect badge = Rect::Sized({at.x, at.y - 7 * s}, {width, 14 * s});
  ImU32 fill = fast ? colour::kTickBadge : colour::kTickBadgePlain;
  ImU32 text_colour = fast ? kit::kCream : kit::kInkFaint;
  if (selected) {
    fill = colour::kTickBadgeSelected;
    text_colour = kit::kCream;
  }
  kit::Fill(draw, badge, fill);
  kit::Spaced(draw, font, 7.5f * s, badge.min + ImVec2(5 * s, 2.5f * s), text_colour, text, s);
  return width;
}

// `at` moves right past each part that is drawn. The badge starts at 14 + 13 + 7 = 34 without a
// padlock and at 34 + 7 + 9 = 50 with one. A long name is not shortened here: the clip that Row
// sets cuts it off.
void ServerCell(Frame& frame, const Rect& row, const ServerInfo& server, bool selected) {
  const float s = frame.stage.scale;
  const ImU32 text = RowText(server, selected);
  ImVec2 at(row.min.x + kHeads[kServerColumn].x * s, row.centre().y);
  if (server.player_host) {
    PersonPictogram(frame.draw, at, s, text);
  } else {
    RackPictogram(frame.draw, at, s, text);
  }
  at.x += 13 * s;
  if (server.locked) {
    at.x += 7 * s;
    Padlock(frame.draw, at, s, text);
    at.x += 9 * s;
  }
  at.x += 7 * s;
  at.x += TickBadge(frame.draw, at, s, server.tick, selected) + 8 * s;
  kit::GameText(frame.draw, kit::GameFont::NormalLarge, 12 * s, {at.x, row.centre().y - 6 * s},
                text, server.name);
}

void MapCell(Frame& frame, const Rect& row, const ServerInfo& server, bool selected) {
  const float s = frame.stage.scale;
  const float left = row.min.x + kHeads[kMapColumn].x * s;
  const Rect thumbnail{{left, row.min.y + 8 * s}, {left + 34 * s, row.max.y - 8 * s}};
  // The true makes the new clip the overlap with the ones already set, so the picture stays inside
  // both its thumbnail and the visible part of the table.
  frame.draw->PushClipRect(thumbnail.min, thumbnail.max, true);
  MapPicture(frame, thumbnail, server.map);
  frame.draw->PopClipRect();
  kit::GameText(frame.draw, kit::GameFont::NormalLarge, 11 * s,
                {left + 44 * s, row.centre().y - 5.5f * s}, RowText(server, selected),
                server.map.empty() ? "Wake Island" : server.map);
}

void RegionCell(Frame& frame, const Rect& row, const ServerInfo& server, bool selected) {
  const float s = frame.stage.scale;
  const float left = row.min.x + kHeads[kRegionColumn].x * s;
  ImFont* font = Fonts().bold;
  // A known region gets its flag and label. Any other is written as the server gave it, in the
  // faint colour and without the flag's gap, and an empty one becomes a question mark.
  if (const Region* region = FindRegion(server.region)) {
    const ImVec2 flag(left, row.centre().y - 7 * s);
    DrawFlag(frame.draw, region->flag, flag, flag + ImVec2(21 * s, 14 * s));
    kit::Text(frame.draw, font, 11.5f * s, {left + 28 * s, row.centre().y - 7 * s},
              RowText(server, selected), region->label);
    return;
  }
  kit::Text(frame.draw, font, 11.5f * s, {left, row.centre().y - 7 * s},
            selected ? kit::kCream : kit::kInkFaint, server.region.empty() ? "?" : server.region);
}

void PlayersCell(Frame& frame, const Rect& row, const ServerInfo& server, bool selected) {
  const float s = frame.stage.scale;
  const float left = row.min.x + kHeads[kPlayersColumn].x * s;
  const Rect bar = Rect::Sized({left, row.centre().y - 2 * s}, {42 * s, 4 * s});
  kit::Fill(frame.draw, bar, selected ? colour::kBarEmptySelected : colour::kBarEmpty);
  // A maximum of zero would divide by zero, so such a server keeps the empty bar. With 32 of 64
  // players, 21 of the bar's 42 units are filled. The clamp keeps the bar at full width if more
  // players than the maximum are reported, while the text still shows the real numbers.
  if (server.max_players > 0 && server.players > 0) {
    const float share =
        std::clamp(static_cast<float>(server.players) / server.max_players, 0.f, 1.f);
    kit::Fill(frame.draw, {bar.min, {bar.min.x + bar.width() * share, bar.max.y}},
              selected ? kit::kCream : kit::kGreen);
  }
  kit::Text(frame.draw, Fonts().bold, 11.5f * s, {left + 52 * s, row.centre().y - 7 * s},
            RowText(server, selected), fmt::format("{} / {}", server.players, server.max_players));
}

void TickCell(Frame& frame, const Rect& row, const ServerInfo& server, bool selected) {
  const float s = frame.stage.scale;
  kit::Text(frame.draw, Fonts().bold, 11.5f * s,
            {row.min.x + kHeads[kTickColumn].x * s, row.centre().y - 7 * s},
            RowText(server, selected),
            server.tick >= 1 ? fmt::format("{} Hz", server.tick) : std::string("?"));
}

// A negative ping means not known and lights no bar. Each limit belongs to the slower side: 59
// lights four bars, 60 three, 120 two and 200 one.
int LitBars(int ping) {
  if (ping < 0) return 0;
  return ping < 60 ? 4 : ping < 120 ? 3 : ping < 200 ? 2 : 1;
}

// Shares the limits 60 and 120 with LitBars, so four lit bars are green, three medium, and two or
// one slow. Change them together. A negative ping would give green here, but PingCell then has no
// lit bar to colour.
ImU32 PingColour(int ping) {
  return ping < 60 ? kit::kGreen : ping < 120 ? colour::kPingMedium : colour::kPingSlow;
}

void PingCell(Frame& frame, const Rect& row, const ServerInfo& server, bool selected) {
  const float s = frame.stage.scale;
  // `ground` is the line that all four bars stand on; they grow upwards from it. The last bar ends
  // at 13.5 + 3 = 16.5 units, short of the text at 20.
  const float left = row.min.x + kHeads[kPingColumn].x * s, ground = row.centre().y + 6 * s;
  constexpr float kHeights[] = {4, 6.5f, 9, 11.5f};
  const int lit = LitBars(server.ping);
  for (int bar = 0; bar < 4; ++bar) {
    const float x = left + bar * 4.5f * s;
    ImU32 fill = bar < lit ? PingColour(server.ping) : colour::kPingUnlit;
    if (selected) fill = bar < lit ? kit::kCream : colour::kPingUnlitSelected;
    frame.draw->AddRectFilled({x, ground - kHeights[bar] * s}, {x + 3 * s, ground}, fill);
  }
  kit::Text(frame.draw, Fonts().bold, 11.5f * s, {left + 20 * s, row.centre().y - 7 * s},
            RowText(server, selected),
            server.ping < 0 ? std::string("?") : fmt::format("{} ms", server.ping));
}

using CellFunction = void (*)(Frame&, const Rect&, const ServerInfo&, bool);
// One function for each column, in the order of kHeads. Row calls them by position, so a new
// column needs an entry in both, and in ColumnIndex.
constexpr CellFunction kCells[] = {ServerCell,  MapCell,  RegionCell,
                                   PlayersCell, TickCell, PingCell};

void Row(Frame& frame, const Rect& row, const ServerInfo& server, bool selected, bool hovered) {
  const float s = frame.stage.scale;
  if (selected) {
    kit::Fill(frame.draw, row, kit::kGreen);
    kit::Fill(frame.draw, {row.min, {row.min.x + 5 * s, row.max.y}}, kit::kStampRed);
  } else if (hovered) {
    kit::Fill(frame.draw, row, colour::kRowHover);
  }
  kit::Fill(frame.draw, {{row.min.x, row.max.y - s}, row.max}, colour::kRowLine);
  for (size_t column = 0; column < std::size(kCells); ++column) {
    // In stage units from the row's left edge. A cell stops 8 short of the next column, the
    // server's cell 10, and the last one runs to the row's end. The map cell thus spans 296 to 432
    // - 8 = 424.
    const float end = column + 1 < std::size(kHeads) ? kHeads[column + 1].x - (column == 0 ? 10 : 8)
                                                     : row.width() / s;
    const Rect clip{{row.min.x + kHeads[column].x * s, row.min.y},
                    {row.min.x + end * s, row.max.y}};
    // The cells draw their text at full length, so without this clip a long name would run over
    // the next column.
    frame.draw->PushClipRect(clip.min, clip.max, true);
    kCells[column](frame, row, server, selected);
    frame.draw->PopClipRect();
  }
}

void MoveSelection(BrowserState& browser, const Input& input, int count) {
  // Both directions wrap round. Adding count - 1 instead of taking 1 away keeps the remainder from
  // going negative: with 5 rows, up from row 0 gives (0 + 4) % 5 = 4.
  if (count > 0 && input.up) browser.selected = (browser.selected + count - 1) % count;
  if (count > 0 && input.down) browser.selected = (browser.selected + 1) % count;
  // Runs without a key press too, since the list may have become shorter since the last frame. For
  // an empty list the selection becomes 0, which is not a valid row then, so callers have to check
  // the count.
  browser.selected = std::clamp(browser.selected, 0, std::max(count, 1) - 1);
}

// Has to run after MoveSelection, so that it follows the row just reached. It follows it only when
// up or down was pressed, which leaves the wheel free to move the selected row out of sight.
void Scroll(BrowserState& browser, const Input& input, const Rect& body, int count) {
  if (body.Hovered()) browser.scroll -= ImGui::GetIO().MouseWheel * kWheelStep;
  if (input.up || input.down) {
    const float top = browser.selected * kRowHeight;
    if (top < browser.scroll) browser.scroll = top;
    // The body is 640 - 204 - 30 = 406 high. Row 11 spans 396 to 432, so from the top the list
    // scrolls by 26 to show it whole.
    if (top + kRowHeight > browser.scroll + kBodyHeight)
      browser.scroll = top + kRowHeight - kBodyHeight;
  }
  // With 20 rows the furthest offset is 720 - 406 = 314. A list shorter than the body stays at 0.
  // ServerTable relies on this range when it works out the rows to draw.
  browser.scroll = std::clamp(browser.scroll, 0.f, std::max(0.f, count * kRowHeight - kBodyHeight));
}

// ---- Details

void Tag(Frame& frame, ImVec2 at, std::string_view text, ImU32 fill, ImU32 text_colour,
         float* width) {
  const float s = frame.stage.scale;
  ImFont* font = Fonts().bold;
  // The tag is this wide plus 9 of padding at each end. The sum goes out through `width`, in
  // pixels, so that the next tag can be placed after it.
  const float text_width = kit::SpacedWidth(font, 9.25f * s, text, 1.2f * s);
  const Rect tag = Rect::Sized(at, {text_width + 18 * s, 18 * s});
  kit::Fill(frame.draw, tag, fill);
  kit::Spaced(frame.draw, font, 9.25f * s, at + ImVec2(9 * s, 4 * s), text_colour, text, 1.2f * s);
  *width = tag.width();
}

// `y` is the top of the row in pixels. A null region means that no flag is drawn and that the
// value gets more room.
void DetailRow(Frame& frame, const Rect& panel, float y, std::string_view key,
               std::string_view value, const Region* region) {
  const Stage& stage = frame.stage;
  const float s = stage.scale;
  const float left = panel.min.x + 18 * s, right = panel.max.x - 18 * s;
  kit::Text(frame.draw, Fonts().plain, 12 * s, {left, y}, kit::kInkSoft, key);
  // A value that the server names may be long: it ends short of the key and of the flag.
  const float room =
      right - left - kit::TextWidth(Fonts().plain, 12 * s, key) - (region ? 39 : 12) * s;
  const std::string shown = kit::CutToWidth(Fonts().bold, 12 * s, value, room);
  const float width = kit::TextWidth(Fonts().bold, 12 * s, shown);
  kit::Text(frame.draw, Fonts().bold, 12 * s, {right - width, y}, kit::kInk, shown);
  if (region) {
    // Placed from the width of the text after cutting, so the flag stays just left of the value:
    // 20 wide, with a gap of 7.
    const ImVec2 flag(right - width - 27 * s, y + 1 * s);
    DrawFlag(frame.draw, region->flag, flag, flag + stage.By(20, 13));
  }
  kit::Fill(frame.draw, {{left, y + 19 * s}, {right, y + 20 * s}}, colour::kRule);
}

void DetailPicture(Frame& frame, const Rect& panel, const ServerInfo* chosen) {
  const float s = frame.stage.scale;
  const Rect picture{panel.min, {panel.max.x, panel.min.y + 166 * s}};
  // The same default map as in the table's map cell. It stands in both when no server is chosen
  // and when the server names no map.
  const std::string map = chosen && !chosen->map.empty() ? chosen->map : "Wake Island";
  frame.draw->PushClipRect(picture.min, picture.max, true);
  MapPicture(frame, picture, map);
  // The lowest 84 units darken from clear at the top to the shade at the bottom, which keeps the
  // pale map name readable on a bright picture.
  frame.draw->AddRectFilledMultiColor({picture.min.x, picture.max.y - 84 * s}, picture.max,
                                      colour::kPictureClear, colour::kPictureClear,
                                      colour::kPictureShade, colour::kPictureShade);
  frame.draw->PopClipRect();
  kit::GameText(frame.draw, kit::GameFont::HeadlineLarge, 26 * s,
                {picture.min.x + 18 * s, picture.max.y - 46 * s}, kit::kCream,
                kit::GameCutToWidth(kit::GameFont::HeadlineLarge, 26 * s, qor::ToUpper(map),
                                    picture.width() - 36 * s));
}

// Works downwards with `y`, in pixels, each part starting where the one before it ended.
// `buttons_top` is the top of the buttons, which the rows must not reach.
void ChosenDetails(Frame& frame, const Rect& panel, const ServerInfo& server, bool favourite,
                   float buttons_top) {
  const float s = frame.stage.scale;
  const float left = panel.min.x + 18 * s, width = panel.width() - 36 * s;
  // The 166 is the picture's height in DetailPicture. DetailsPanel uses it as well, so the three
  // have to change together.
  float y = panel.min.y + (166 + 16) * s;
  float tag_width = 0;
  Tag(frame, {left, y}, server.official ? "OFFICIAL" : "COMMUNITY", kit::kPlate, kit::kChalk,
      &tag_width);
  if (favourite) {
    float unused = 0;
    Tag(frame, {left + tag_width + 6 * s, y}, "FAVOURITE", kit::kGold, kit::kInk, &unused);
  }
  y += 32 * s;
  kit::GameText(frame.draw, kit::GameFont::NormalLarge, 13 * s, {left, y}, kit::kInk,
                kit::GameCutToWidth(kit::GameFont::NormalLarge, 13 * s, server.name, width));
  y += 23 * s;
  std::string line = fmt::format("{} / {} PLAYERS", server.players, server.max_players);
  if (server.ping >= 0) line += fmt::format(" · {} MS", server.ping);
  if (IsFull(server)) line += " · FULL";
  kit::Spaced(frame.draw, Fonts().caption, 9.5f * s, {left, y},
              IsFull(server) ? kit::kStampRed : kit::kInkFaint, line, 1.5f * s);
  y += 20 * s;
  // The server's own words come first, then a stock line by its kind. The view points into
  // `server` or at a literal, so it is good for the whole call.
  const std::string_view description =
      !server.description.empty() ? std::string_view(server.description)
      : server.official           ? "An official server, run by ZARN Studios."
                                  : "A community server.";
  // The height of the wrapped text is added, so a longer description pushes the rows below it
  // down.
  y += kit::Wrapped(frame.draw, Fonts().plain, 12 * s, {left, y}, kit::kInk, description, width);

  const Region* region = FindRegion(server.region);
  const std::string region_value = region                  ? std::string(region->label)
                                   : server.region.empty() ? "Not said"
                                                           : server.region;
  const std::pair<std::string_view, std::string> rows[] = {
      {"Region", region_value},
      {"Tick rate", server.tick >= 1 ? fmt::format("{} Hz", server.tick) : "Not said"},
      {"Next map", server.next_map.empty() ? "Not announced" : server.next_map},
      {"Run by", server.official ? "ZARN Studios" : "A player"}};
  // A long description can push the rows down to the buttons. They are cut off 10 units above them
  // instead of being drawn underneath.
  frame.draw->PushClipRect(panel.min, {panel.max.x, buttons_top - 10 * s}, true);
  y += 10 * s;
  for (const auto& [key, value] : rows) {
    // The key is compared with the text in the table above, so renaming that row would lose its
    // flag.
    DetailRow(frame, panel, y, key, value, key == "Region" ? region : nullptr);
    y += 24 * s;
  }
  frame.draw->PopClipRect();
}

}  // namespace

// The first reason that fits is the one told, so the order matters. A list that cannot be reached
// comes before the search and the filters, because changing those would not help then.
std::string EmptyText(const GameMenu& menu, const BrowserState& browser, bool lan_tab) {
  const BrowserQuery& query = browser.query;
  if (lan_tab) {
    return "No match found on your network yet: it is asked every 3 seconds. A friend hosts one "
           "with Custom Match, Network type LAN; their PC's firewall has to let the game answer.";
  }
  if (!menu.server_list.reachable())
    return "The server list is not reachable right now. It is tried again every few seconds.";
  if (!query.search.empty()) return fmt::format("Nothing matches \"{}\".", query.search);
  if (query.tab == kTabFavourites) {
    // Names the key of whichever device was used last.
    return fmt::format("No favourites yet. {} on a server keeps it here.",
                       menu.input.keyboard_last() ? "R" : "Y");
  }
  if (query.has_players || query.not_full) return "No server passes the filters. Switch one off.";
  return fmt::format("No {} server right now. The list refreshes every 5 seconds.",
                     query.tab == kTabOfficial ? "official" : "community");
}

// The result lives in the menu's browser state and is changed in place by a later call, so a
// caller should not count on its contents beyond the frame.
const ShownServers& RefreshShown(GameMenu& menu, const ServerList::Servers& servers) {
  BrowserState& browser = menu.State<BrowserState>();
  ShownServers& shown = browser.shown;
  // The regions depend on the registry's list alone, so a changed query or favourite does not make
  // them again.
  if (shown.source != servers) {
    shown.regions = RegionChoices(*servers);
    shown.source = servers;
  }
  // A chosen region may vanish with a new list. It is dropped, since the filter would otherwise
  // hide every server, and with no regions left there is not even a chip to switch it off. This
  // comes before the comparison below, so that the changed query makes the list again.
  if (!browser.query.region.empty() &&
      std::ranges::find(shown.regions, browser.query.region) == shown.regions.end()) {
    browser.query.region.clear();
  }
  const std::string_view favourites = menu.settings.View(kFavouritesKey);
  // `source` already equals the new list by now, so `made_from` has to be kept apart to tell which
  // list the rows came from. The favourites are compared as the raw setting's text, which saves
  // reading them out in each frame.
  if (shown.made && shown.made_from == servers && shown.query == browser.query &&
      shown.favourites == favourites) {
    return shown;
  }
  // The tabs' counts are filled by the same call, so they stay in step with the rows.
  shown.servers = BrowserServers(*servers, browser.query, Favourites(menu.settings), &shown.counts);
  shown.made_from = servers;
  shown.made = true;
  shown.query = browser.query;
  shown.favourites = favourites;
  return shown;
}

void ChipsAndSearch(Frame& frame) {
  BrowserState& browser = frame.menu.State<BrowserState>();
  BrowserQuery& query = browser.query;
  const Stage& stage = frame.stage;
  // As RefreshShown last left them, so it should run earlier in the frame for the chip to offer
  // the present regions.
  const std::vector<std::string>& regions = browser.shown.regions;
  struct ChipRow {
    std::string label;
    bool on;
    // Tells the code after the loop which part of the query a click changes.
    int action;
  };
  // The first chip ends up furthest right, as the row is laid out from the right edge. The sort
  // chip is never lit: its label alone tells the order.
  std::vector<ChipRow> chips{{query.sort_by_ping ? "SORT: PING" : "SORT: PLAYERS", false, 0},
                             {"NOT FULL", query.not_full, 1},
                             {"HAS PLAYERS", query.has_players, 2}};
  if (!regions.empty()) chips.push_back({RegionChipLabel(query.region), !query.region.empty(), 3});
  float right = 1232;
  int clicked = -1;
  for (const ChipRow& chip : chips) {
    const float width = ChipWidth(stage, chip.label) / stage.scale;
    right -= width;
    const ChipLook look = chip.on ? kChipOn : kChipOff;
    const Rect box = Chip(frame, stage.At(right, 166), 20 * stage.scale, chip.label, look.fill,
                          look.text, look.border);
    if (box.Clicked()) clicked = chip.action;
    right -= 8;
  }
  // The loop has left a gap of 8 after the last chip. That is taken back and 10 is used instead: a
  // last chip starting at 1044 leaves `right` at 1036, and the search box ends at 1034.
  SearchBox(frame, browser, right + 8 - 10);
  // The click is applied once all the chips are drawn, so one frame shows a single state of the
  // query.
  if (clicked < 0) return;
  if (clicked == 0) query.sort_by_ping = !query.sort_by_ping;
  if (clicked == 1) query.not_full = !query.not_full;
  if (clicked == 2) query.has_players = !query.has_players;
  if (clicked == 3) query.region = NextRegion(regions, query.region);
  // Each of the chips changes the order or the content of the list, so the old position would
  // point at some other server.
  browser.selected = 0;
  browser.scroll = 0;
}

bool ServerTable(Frame& frame, const std::vector<ServerInfo>& shown, bool lan_tab) {
  GameMenu& menu = frame.menu;
  BrowserState& browser = menu.State<BrowserState>();
  const Stage& stage = frame.stage;
  const float s = stage.scale;
  const Rect table = stage.Box(kTableLeft, kTableTop, kTableRight, kTableBottom);
  kit::PaperArt(frame.draw, table);
  for (const Column& column : kHeads) {
    kit::GameText(frame.draw, kit::GameFont::ListHeader, 10 * s,
                  stage.At(kTableLeft + column.x, kTableTop + kHeadBand / 2 - 5), kit::kInkSoft,
                  column.head, 0.6f * s);
  }
  kit::Fill(frame.draw,
            stage.Box(kTableLeft, kTableTop + kHeadBand, kTableRight, kTableTop + kHeadBand + 2),
            kit::kInk);
  const Rect body = stage.Box(kTableLeft, kTableTop + kHeadBand, kTableRight, kTableBottom);
  const int count = static_cast<int>(shown.size());
  // Selection, then scroll, then the rows: each step uses what the one before it has settled. Both
  // run for an empty list too, which puts them back to 0.
  MoveSelection(browser, frame.input, count);
  Scroll(browser, frame.input, body, count);

  if (count == 0) {
    kit::Wrapped(frame.draw, Fonts().plain, 13.75f * s, body.min + stage.By(20, 20), kit::kInkSoft,
                 EmptyText(menu, browser, lan_tab), body.width() - 40 * s);
    return false;
  }
  bool join_asked = false;
  // Only the rows in sight are drawn, so the cost does not grow with the list. At a scroll of 50,
  // first is 1 and last is 456 / 36 = 12, plus 1, so rows 1 to 12 are drawn, the outer ones in
  // part.
  const int first = static_cast<int>(browser.scroll / kRowHeight);
  const int last =
      std::min(count, static_cast<int>((browser.scroll + kBodyHeight) / kRowHeight) + 1);
  frame.draw->PushClipRect(body.min, body.max, true);
  for (int index = first; index < last; ++index) {
    const Rect row = Rect::Sized(body.min + stage.By(0, index * kRowHeight - browser.scroll),
                                 {body.width(), kRowHeight * s});
    // A row at the edge is partly hidden by the clip, but its box still reaches beyond the body.
    // Testing the body too keeps a click on the head band from choosing it.
    const bool hovered = row.Hovered() && body.Hovered();
    Row(frame, row, shown[index], index == browser.selected, hovered);
    if (!hovered || !ImGui::IsMouseClicked(ImGuiMouseButton_Left)) continue;
    browser.selected = index;
    // Has to be worked out before the two fields below are overwritten with this click. The row is
    // already selected by then, so the caller can join the selected one.
    join_asked = browser.last_clicked == index && frame.now - browser.last_click_at <= kDoubleClick;
    browser.last_clicked = index;
    browser.last_click_at = frame.now;
  }
  frame.draw->PopClipRect();
  return join_asked;
}

bool DetailsPanel(Frame& frame, const ServerInfo* chosen, bool favourite) {
  const Stage& stage = frame.stage;
  const float s = stage.scale;
  const Rect panel = stage.Box(kPanelLeft, kTableTop, kPanelRight, kTableBottom);
  kit::PaperArt(frame.draw, panel);
  DetailPicture(frame, panel, chosen);
  // A null server is allowed and leaves just the picture and a hint, without the buttons.
  if (!chosen) {
    const float left = panel.min.x + 18 * s, top = panel.min.y + (166 + 18) * s;
    kit::Spaced(frame.draw, Fonts().caption, 10 * s, {left, top}, kit::kInkFaint,
                "NO SERVER CHOSEN", 2 * s);
    kit::Wrapped(frame.draw, Fonts().plain, 12.75f * s, {left, top + 20 * s}, kit::kInkSoft,
                 "Pick a server in the table to see it here.", panel.width() - 36 * s);
    return false;
  }
  const kit::Style style = PromptStyle(frame.menu);
  // Measures the key's picture without a draw list. The button's size depends on it, and the
  // picture itself is drawn further down, on top of the button's fill.
  const float glyph_width = kit::Glyph(nullptr, style, kit::Button::Y, "R", {}, 20 * s, false);
  const float label_width = kit::SpacedWidth(Fonts().caption, 9.5f * s, kFavouriteLabel, 1.5f * s);
  // As wide as its picture and its label, beside the join button, which takes the rest.
  const Rect star = {
      {panel.max.x - 18 * s - glyph_width - label_width - 30 * s, panel.max.y - 58 * s},
      {panel.max.x - 18 * s, panel.max.y - 18 * s}};
  // Runs from the panel's margin of 18 to 8 short of the favourite button, so it narrows when the
  // key's picture is wider.
  const Rect join = {{panel.min.x + 18 * s, star.min.y}, {star.min.x - 8 * s, star.max.y}};
  ChosenDetails(frame, panel, *chosen, favourite, join.min.y);
  bool join_clicked = false;
  // A full server gets a plain box in place of the button. No click is read from it, so the result
  // stays false.
  if (IsFull(*chosen)) {
    kit::Fill(frame.draw, join, colour::kFullBox);
    kit::Outline(frame.draw, join, kit::kPaperEdge);
    kit::GameText(frame.draw, kit::GameFont::NormalLarge, 14 * s,
                  {join.min.x + 14 * s, join.centre().y - 7 * s}, kit::kInkFaint, "FULL");
  } else {
    join_clicked = GreenButton(frame, join, kit::Button::A, "JOIN");
  }
  // Gold for a favourite wins over the hover colour, so the mark stays visible under the mouse.
  kit::Fill(frame.draw, star,
            favourite        ? kit::kGold
            : star.Hovered() ? kit::kPaperLight
                             : colour::kFullBox);
  kit::Outline(frame.draw, star, kit::kPaperEdge);
  const ImVec2 glyph_at(star.min.x + 10 * s, star.centre().y);
  kit::Glyph(frame.draw, style, kit::Button::Y, "R", glyph_at, 20 * s);
  kit::Spaced(frame.draw, Fonts().caption, 9.5f * s,
              {glyph_at.x + glyph_width + 10 * s, star.centre().y - 5.5f * s}, kit::kInk,
              kFavouriteLabel, 1.5f * s);
  // The code that acts on Y has to run after this call to see the click in the same frame. The
  // favourite itself is not changed here.
  if (star.Clicked()) frame.input.y = true;
  return join_clicked;
}

}  // namespace varnok::menu
