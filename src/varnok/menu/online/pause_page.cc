// Page 17, the pause menu of a running match: ten rows on the left, the map in the middle and the
// field report on the right, with the confirmations of the rows that need one.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "qor/base/text.h"
#include "qor/logging/log.h"
#include "varnok/input/map/capture_points.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/home/home.h"
#include "varnok/menu/online/boards.h"
#include "varnok/menu/online/online.h"
#include "varnok/menu/online/pause.h"
#include "varnok/menu/online/private_match_state.h"
#include "varnok/menu/settings/tabs/tabs.h"
#include "varnok/menu/setup/setup.h"
#include "varnok/menu/widgets/widgets.h"
#include "varnok/online/comms/state/chat_state.h"

namespace varnok::menu {
namespace {

using kit::Button;

// In stage units. The ten rows fill 238 to 642: eight of 40, the gap of 12, then two of 36. The
// prompts stand below them at 662, so a further row needs that line moved.
constexpr float kColumnRight = 427;
constexpr float kRowLeft = 48;
constexpr float kRowRight = 400;
constexpr float kRowsTop = 238;
constexpr float kTallRow = 40;
constexpr float kShortRow = 36;
constexpr float kGapBeforeExit = 12;
constexpr double kNoticeSeconds = 8;
constexpr ImVec2 kStampCentre{300, 150};
constexpr float kStampSize = 0.62f;
constexpr std::string_view kDefaultMap = "Wake Island";

constexpr ImU32 kColumn = 0xe0080a09;
constexpr ImU32 kRowLine = 0x30d3eaf1;
constexpr ImU32 kRed = 0xff2e10c8;

struct PauseRowInfo {
  std::string_view label;
  // Shown at the row's right end while it is not selected.
  std::string_view sub_label;
};

// Indexed by PauseRow, so the order must follow the enum; the compiler does not notice two entries
// that have changed places. The squad row's sub-label is made in SubLabel instead.
constexpr std::array<PauseRowInfo, kPauseRowCount> kPauseRows{{
    {"RESUME", ""},
    {"MY SQUAD", ""},
    {"CHANGE TEAM", "TO THE OTHER SIDE"},
    {"SCOREBOARD", ""},
    {"SETTINGS", ""},
    {"CONTROLS", ""},
    {"LEADERBOARDS", ""},
    {"ACHIEVEMENTS", ""},
    {"EXIT GAME", ""},
    {"SUICIDE", "RESPAWN AT A FLAG"},
}};

// Both answers of this card do something, so the second one sits on X and B is left for backing
// out. On the other cards the second answer is the way out, on B.
constexpr PauseCardText kSquadCard{
    "MY SQUAD",
    "SQUAD UP",
    "Join an open squad to spawn on your squad mates, or leave the one you are in.",
    "FIND AN OPEN SQUAD",
    "LEAVE SQUAD",
    Button::X};
constexpr PauseCardText kTeamCard{
    "CHANGE TEAM",
    "SWITCH SIDES?",
    "You join the other team. Your soldier dies and you spawn at your new team's base; it counts "
    "as a death. A server may refuse it to keep the teams even.",
    "YES",
    "NO",
    Button::B};
constexpr PauseCardText kExitCard{
    "EXIT GAME",
    "LEAVE THIS MATCH?",
    "You go back to the main menu. Your score in this round stays with the server.",
    "YES",
    "NO",
    Button::B};
constexpr std::string_view kExitHostingBody =
    "You go back to the main menu, and your custom match ends for everyone in it.";
constexpr PauseCardText kSuicideCard{
    "SUICIDE",
    "END THIS LIFE?",
    "Your soldier dies and you pick a new spawn point. It counts as a death.",
    "YES",
    "NO",
    Button::B};

// A copy of the frame whose stage has its left edge at that window x.
Frame AnchoredAt(const Frame& frame, float origin_x) {
  // The copy has its own stage and input but works on the same menu. PauseA1Page therefore passes
  // the input on between copies by hand.
  Frame anchored = frame;
  anchored.stage.origin.x = origin_x;
  return anchored;
}

// Whole minutes, rounded down: 150 seconds give 2. A match without a start time, or a clock behind
// it, gives 0.
int MinutesInField(const GameMenu& menu, double now) {
  const double started = menu.match.started_at;
  return started > 0 ? static_cast<int>(std::max(0.0, (now - started) / 60)) : 0;
}

std::string_view MapName(const GameMenu& menu) {
  return menu.join.map.empty() ? kDefaultMap : std::string_view(menu.join.map);
}

// Gives nothing when no server was joined or the list no longer has it. The result is a copy, so
// it does not depend on the list once this returns.
std::optional<ServerInfo> JoinedServer(const GameMenu& menu) {
  const std::string& gid = menu.join.joined_gid;
  if (gid.empty()) return std::nullopt;
  const ServerList::Servers servers = menu.server_list.servers();
  const auto found = std::ranges::find(*servers, gid, &ServerInfo::gid);
  return found == servers->end() ? std::nullopt : std::optional(*found);
}

// Sums the rows above: Exit Game, row 8, starts at 238 + 8 * 40 + 12 = 570, and Suicide at 606.
Rect RowBox(const Stage& stage, int row) {
  float top = kRowsTop;
  for (int above = 0; above < row; ++above) top += above < kPauseExitGame ? kTallRow : kShortRow;
  if (row >= kPauseExitGame) top += kGapBeforeExit;
  return stage.Box(kRowLeft, top, kRowRight, top + (row < kPauseExitGame ? kTallRow : kShortRow));
}

std::string SubLabel(int row) {
  if (row != kPauseMySquad) return std::string(kPauseRows[row].sub_label);
  const int squad = comms::Squad();
  return squad < 1 ? "NO SQUAD" : fmt::format("SQUAD {}", squad);
}

void Background(Frame& left) {
  const float s = left.stage.scale;
  const float right_edge = left.stage.At(kColumnRight, 0).x;
  const float height = left.io.DisplaySize.y;
  DimWindow(left, 0x8c000000);
  kit::Fill(left.draw, {{0, 0}, {right_edge, height}}, kColumn);
  left.draw->AddLine({right_edge, 0}, {right_edge, height}, kRowLine, s);
}

void Header(PauseFrames frames, std::string_view map_name, int minutes, bool& name_clicked) {
  Frame& left = frames.left;
  const Stage& stage = left.stage;
  const float s = stage.scale;
  const kit::Fonts& fonts = *kit::GetFonts();
  const ImU32 faint = kit::WithAlpha(kit::kCream, 0x8c);
  // The word is placed by the logo's drawn width and left out when that is 0.
  const float logo = kit::ArtAt(left.draw, "logo", stage.At(48, 45 + 28), 56 * s, faint);
  if (logo > 0) {
    kit::GameText(left.draw, kit::GameFont::HeadlineMedium, 22 * s,
                  stage.At(48, 62) + ImVec2(logo + 10 * s, 0), faint, "OSTREL");
  }
  // The click is only reported here. PauseA1Page acts on it after the rows, once it knows that
  // none of them took the frame.
  name_clicked = MenuChrome(frames.right,
                            {fmt::format("MATCH RUNNING · {} MIN IN THE FIELD", minutes)}, false);
  kit::Spaced(left.draw, fonts.caption, 11 * s, stage.At(48, 105), kit::kKhaki,
              fmt::format("IN THE FIELD · {} · {} MIN", qor::ToUpper(map_name), minutes), 2 * s);
  kit::GameText(left.draw, kit::GameFont::HeadlineLarge, 44 * s, stage.At(48, 118), kit::kCream,
                "MENU");
  kit::Fill(left.draw, stage.Box(48, 190, 90, 194), kRed);
  // In the column, beside the heading and below its caption line: the match's HUD shows through
  // the rest of the page.
  if (kit::WatermarkOn()) {
    kit::Stamp(left.draw, stage.At(kStampCentre.x, kStampCentre.y), s, /*degrees=*/-4, kStampSize,
               /*filled=*/false);
  }
}

// Under the field report, where the column of rows leaves no room.
void NoticeLine(Frame& right) {
  const Notice& notice = right.menu.notice;
  if (notice.text.empty() || right.now - notice.at >= kNoticeSeconds) return;
  const float s = right.stage.scale;
  kit::Wrapped(right.draw, kit::GetFonts()->plain, 14 * s, right.stage.At(800, 515), kit::kGold,
               notice.text, 432 * s);
}

void Navigate(GameMenu& menu, const Input& input) {
  int& row = menu.pause.row;
  // Both directions wrap: up from row 0 gives (0 + 9) % 10 = 9. Adding the count first keeps the
  // remainder from going negative. The clamp below brings back a stored row that was out of range.
  if (input.up) row = (row + kPauseRowCount - 1) % kPauseRowCount;
  if (input.down) row = (row + 1) % kPauseRowCount;
  row = std::clamp(row, 0, kPauseRowCount - 1);
}

void DrawRow(Frame& left, int row, bool selected) {
  const Stage& stage = left.stage;
  const float s = stage.scale;
  const kit::Fonts& fonts = *kit::GetFonts();
  const Rect box = RowBox(stage, row);
  const bool tall = row < kPauseExitGame;
  if (selected) {
    kit::PaperArt(left.draw, box);
    kit::Fill(left.draw, {box.min, {box.min.x + 5 * s, box.max.y}}, kRed);
  }
  const ImU32 ink = selected ? kit::kInk : kit::kCream;
  const float middle = box.centre().y;
  kit::Spaced(left.draw, fonts.caption, 10 * s, {box.min.x + 24 * s, middle - 6 * s},
              selected ? kit::kInkFaint : kit::kKhaki, fmt::format("{:02d}", row + 1), s);
  const float label_size = (tall ? 19 : 14) * s;
  kit::GameText(left.draw, kit::GameFont::HeadlineMedium, label_size,
                {box.min.x + 52 * s, middle - label_size / 2},
                row == kPauseSuicide ? (selected ? kit::kInkRed : 0xff4a5ae0) : ink,
                kPauseRows[row].label);
  left.draw->AddLine({box.min.x, box.max.y}, box.max, kRowLine, s);
  if (selected) {
    // Measured without painting first, so that the glyph can end 10 units from the row's right
    // edge. On the selected row it takes the place of the sub-label.
    const float width = kit::Glyph(nullptr, PromptStyle(left.menu), Button::A, "Enter", {}, 22 * s,
                                   /*paint=*/false);
    kit::Glyph(left.draw, PromptStyle(left.menu), Button::A, "Enter",
               {box.max.x - 10 * s - width, middle}, 22 * s);
    return;
  }
  const std::string sub = SubLabel(row);
  const float width = kit::SpacedWidth(fonts.caption, 9 * s, sub, 1.5f * s);
  kit::Spaced(left.draw, fonts.caption, 9 * s, {box.max.x - 10 * s - width, middle - 5 * s},
              kit::kKhaki, sub, 1.5f * s);
}

// Gives the row that was clicked, if any.
std::optional<int> Rows(Frame& left, bool card_was_open) {
  GameMenu& menu = left.menu;
  std::optional<int> clicked;
  // Pointing is settled for all rows before any is drawn. In a single loop, moving from row 2 to
  // row 5 would draw both as selected for one frame. While a card is open the rows are drawn but
  // take neither pointer nor click.
  for (int row = 0; row < kPauseRowCount; ++row) {
    const Rect box = RowBox(left.stage, row);
    if (!card_was_open && left.PointsAt(box)) menu.pause.row = row;
    if (!card_was_open && box.Clicked()) clicked = row;
  }
  for (int row = 0; row < kPauseRowCount; ++row) DrawRow(left, row, row == menu.pause.row);
  return clicked;
}

void OpenSettingsFromPause(GameMenu& menu) {
  ShowSettingsRows(menu, kTabDisplay);
  menu.settings_view.from_launcher = false;
  menu.from_pause.settings = true;
  menu.menu_row = 0;
  menu.page = Page::kSettings;
}

// Rows that need a confirmation only set `confirm`; PauseA1Page then opens the card in the same
// frame. The others close the pause or change the page at once. Storing the row first makes a
// click move the selection as well.
void RunRow(GameMenu& menu, int row) {
  menu.pause.row = row;
  switch (row) {
    case kPauseResume:
      menu.ClosePause("RESUME");
      break;
    case kPauseMySquad:
    case kPauseChangeTeam:
    case kPauseExitGame:
    case kPauseSuicide:
      menu.pause.confirm = row;
      break;
    case kPauseScoreboard:
      menu.State<Boards>().scoreboard.FetchAtOnce();
      menu.page = Page::kScoreboard;
      break;
    case kPauseSettings:
      OpenSettingsFromPause(menu);
      break;
    case kPauseControls:
      OpenControls(menu, /*from_pause=*/true);
      break;
    case kPauseLeaderboards:
      OpenLeaderboards(menu, /*from_pause=*/true);
      break;
    case kPauseAchievements:
      OpenAchievements(menu, /*from_pause=*/true);
      break;
    default:
      break;
  }
}

void SquadAnswer(GameMenu& menu, int answer, const Input& input) {
  // PauseCard answers 0 for X, for B and for a click on its second button alike, so the input has
  // to tell them apart. Only B without X backs out, to the rows; X or a click leaves the squad.
  if (answer == 0 && input.b && !input.x) {
    menu.pause.confirm = -1;
    return;
  }
  const bool find = answer == 1;
  QOR_LOG_INFO("VN pause: {} (the game's own command)",
               find ? "find an open squad" : "leave the squad");
  menu.game->GameCommand(find ? "triggerLookingForSquad" : "leaveSquad", "");
  menu.pause.confirm = -1;
  menu.ClosePause("MY SQUAD");
}

// Reached only with a yes. Leaving keeps the menu open on the leaving page, whose state is set
// before the game is told; a suicide closes the menu so that the player sees the game.
void ExitOrSuicideAnswer(GameMenu& menu, int card, double now) {
  const bool exit = card == kPauseExitGame;
  QOR_LOG_INFO("VN pause: {} chosen (the game's own command)", exit ? "Exit Game" : "Suicide");
  menu.pause.confirm = -1;
  if (exit) {
    menu.page = Page::kLeaving;
    menu.leaving = {.lost_notice = false, .since = now};
    menu.game->LeaveMatch();
  } else {
    menu.game->SuicideNow();
    menu.open = false;
  }
}

void OpenCard(Frame& frame, bool skip_a) {
  GameMenu& menu = frame.menu;
  const int card = menu.pause.confirm;
  // Any value other than the three named ones ends up as the suicide card, so a new row with a
  // confirmation needs its own case here and in the answers below.
  PauseCardText text = card == kPauseMySquad      ? kSquadCard
                       : card == kPauseChangeTeam ? kTeamCard
                       : card == kPauseExitGame   ? kExitCard
                                                  : kSuicideCard;
  if (card == kPauseExitGame && HostsPrivateMatch(menu)) text.body = kExitHostingBody;
  // Kept from before the card runs, for SquadAnswer to see which button was behind a 0.
  const Input input = frame.input;
  const int answer = PauseCard(frame, skip_a, text);
  if (answer < 0) return;
  if (card == kPauseMySquad) return SquadAnswer(menu, answer, input);
  if (answer == 0) {
    menu.pause.confirm = -1;
  } else if (card == kPauseChangeTeam) {
    menu.pause.confirm = -1;
    ChangeTeamNow(menu);
  } else {
    ExitOrSuicideAnswer(menu, card, frame.now);
  }
}

}  // namespace

void PauseA1Page(Frame& frame) {
  GameMenu& menu = frame.menu;
  menu.NotePage("pause");
  const float s = frame.stage.scale;
  Frame left = AnchoredAt(frame, 0);
  // Puts the stage's right edge on the window's right edge, as the left copy has its left edge at
  // 0.
  Frame right = AnchoredAt(frame, frame.io.DisplaySize.x - Stage::kSize.x * s);
  const PauseFrames frames{left, right};
  // Read once, before any input is handled, and used for the whole frame. A press that answers the
  // card thus cannot also run a row, and a press that opens a card is not taken for its answer.
  const bool card_was_open = menu.pause.confirm >= 0;
  const int minutes = MinutesInField(menu, frame.now);
  const std::string_view map_name = MapName(menu);

  Background(left);
  bool name_clicked = false;
  Header(frames, map_name, minutes, name_clicked);
  NoticeLine(right);
  Prompts(left, left.stage.At(48, 662),
          {{Button::A, "SELECT"}, {Button::B, card_was_open ? "BACK" : "RESUME"}}, 15);
  MenuFoot(right, /*stamp=*/false);
  // Whatever the header and the prompts left in the left copy's input goes to the right one too,
  // so the field report works from the same presses.
  right.input = left.input;

  if (!card_was_open) Navigate(menu, left.input);
  const std::optional<int> clicked = Rows(left, card_was_open);
  FieldReport(right, JoinedServer(menu), map_name, minutes);
  const PauseMapData map = menu.State<PauseMapFeed>().read();
  if (!map.points.empty()) PauseMap(frames, map, !card_was_open);

  // A click outranks A, which runs the selected row. B comes before both: it closes the pause and
  // nothing else runs.
  std::optional<int> chosen = clicked;
  if (!chosen && left.input.a && !card_was_open) chosen = menu.pause.row;
  if (left.input.b && !card_was_open) {
    menu.ClosePause("B or Esc");
    return;
  }
  if (chosen && !card_was_open) RunRow(menu, *chosen);

  // The row run just above may have opened a card or changed the page; the account opens only if
  // neither happened.
  if (!card_was_open && menu.pause.confirm < 0 && menu.page == Page::kPause &&
      (name_clicked || left.input.view)) {
    BeginAccount(menu, /*in_setup=*/false);
    return;
  }
  if (menu.pause.confirm >= 0) {
    // The card uses the ordinary stage, not an anchored one. `chosen` is set only in the frame
    // that picked the row, and without `skip_a` that same press of A would at once answer yes.
    Frame centred = frame;
    centred.input = left.input;
    OpenCard(centred, /*skip_a=*/chosen.has_value());
  }
}

void ChangeTeamNow(GameMenu& menu) {
  const int team = menu.game->Team();
  // Only 1 and 2 can be swapped by 3 - team: 1 gives 2 and 2 gives 1. Anything else would send the
  // game a side that does not exist, so the player gets a notice instead.
  if (team != 1 && team != 2) {
    QOR_LOG_WARN("VN pause: Change Team, but the player's team is not known yet");
    menu.ShowNotice("Your team is not known yet. Try again once you have spawned.");
    menu.ClosePause("CHANGE TEAM");
    return;
  }
  const int other = 3 - team;
  QOR_LOG_INFO("VN pause: Change Team, from team {} to {} (the game's own selectTeam)", team,
               other);
  menu.game->GameCommand("selectTeam", std::to_string(other));
  // The command only asks, and its outcome is not known here. The wanted side and a time two
  // seconds ahead are left in the menu for a later check.
  menu.side_change = {.suicide_check_at = ImGui::GetTime() + 2, .suicide_team = other};
  menu.ClosePause("CHANGE TEAM");
}

int PauseCard(Frame& frame, bool skip_a, const PauseCardText& text) {
  const Stage& stage = frame.stage;
  const float s = stage.scale;
  const kit::Fonts& fonts = *kit::GetFonts();
  DimWindow(frame);
  const Rect card = stage.Box(540, 240, 1160, 470);
  kit::Paper(frame.draw, card, s, /*uneven_edge=*/false);
  kit::Fill(frame.draw, {card.min, {card.min.x + 5 * s, card.max.y}}, kRed);
  kit::Spaced(frame.draw, fonts.caption, 11 * s, stage.At(568, 260), kit::kInkFaint, text.title,
              2 * s);
  kit::GameText(frame.draw, kit::GameFont::HeadlineLarge, 30 * s, stage.At(568, 282), kit::kInk,
                text.headline);
  kit::Wrapped(frame.draw, fonts.plain, 14 * s, stage.At(568, 328), kit::kInkBody, text.body,
               560 * s);

  const bool primary = GreenButton(frame, stage.Box(568, 410, 830, 448), Button::A, text.primary);
  const Rect box = stage.Box(846, 410, 1132, 448);
  kit::Fill(frame.draw, box, box.Hovered() ? kit::kPaperLight : kit::kPaperDark);
  kit::Outline(frame.draw, box, kit::kPaperEdge);
  const bool on_x = text.secondary_button == Button::X;
  const ImVec2 start(box.min.x + 12 * s, box.centre().y);
  const float glyph = kit::Glyph(frame.draw, PromptStyle(frame.menu), text.secondary_button,
                                 on_x ? "F" : "Esc", start, 20 * s);
  kit::GameText(frame.draw, kit::GameFont::NormalLarge, 14 * s,
                start + ImVec2(glyph + 10 * s, -7 * s), kit::kInk, text.secondary, s);

  const Input& input = frame.input;
  // The first answer is tested first, so A and B pressed together count as yes.
  if (primary || (input.a && !skip_a)) return 1;
  // B gives 0 even when the second button is X, so a caller for whom the two differ must look at
  // the input itself, as SquadAnswer does.
  const bool secondary_pressed = on_x ? input.x || input.b : input.b;
  if (box.Clicked() || secondary_pressed) return 0;
  return -1;
}

}  // namespace varnok::menu
