// Pages 3, 4 and 5: the leaderboard of every player, the players signed in now, and the scoreboard
// of the joined server, each a list that the registry keeps.
#include <fmt/format.h>

#include <algorithm>

#include "qor/base/text.h"
#include "qor/logging/log.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/home/home.h"
#include "varnok/menu/online/boards.h"
#include "varnok/menu/online/list_heading.h"
#include "varnok/menu/online/online.h"
#include "varnok/menu/online/pause.h"
#include "varnok/menu/widgets/widgets.h"

namespace varnok::menu {
namespace {

using kit::Button;

// A row is drawn only if its top lies above this stage line. The row itself may reach a little
// below it, towards the prompts at 662.
constexpr float kListBottom = 640;
// Between a cut text and the column after it.
constexpr float kColumnGap = 16;
// From the name's start to where the player is, which ends at 1216.
constexpr float kFriendRowWidth = 1216 - 64;

std::string_view Players(size_t count) { return count == 1 ? "PLAYER" : "PLAYERS"; }

// The status line before and after the list's first answer; `counted` is for an answer.
template <typename Row>
std::string StatusOf(const BoardCopy<Row>& copy, std::string_view asking, std::string counted) {
  // `ok` is looked at only after an answer has come, so a list that is still waiting is not
  // reported as unreachable. The caller builds `counted` in every case, and it is dropped in the
  // first two.
  if (!copy.answered) return std::string(asking);
  if (!copy.ok) return "THE SERVERS ARE NOT REACHABLE";
  return counted;
}

// Compares the exact spelling, capitals included. The test for a stored name comes first, so no
// row counts as the player's own before there is one.
bool IsPlayer(const GameMenu& menu, std::string_view name) {
  return menu.settings.Has("player_name") && menu.settings.View("player_name") == name;
}

// A player's name from x, cut with an ellipsis where it would reach `end` (stage units), so that a
// name of any length keeps to its column.
void PlayerName(Frame& frame, float size, float x, float y, float end, ImU32 colour,
                std::string_view name) {
  // Positions come in stage units but the text is measured in pixels, hence the scale on both the
  // size and the width.
  ImFont* font = kit::GetFonts()->plain;
  const float s = frame.stage.scale;
  kit::Text(frame.draw, font, size * s, frame.stage.At(x, y), colour,
            kit::CutToWidth(font, size * s, name, (end - x) * s));
}

// Without the art only the veil is drawn, the darker one, and whatever is already on the screen
// stays visible through it.
void Backdrop(Frame& frame, bool with_art) {
  if (with_art) MenuBackdrop(frame);
  kit::Fill(frame.draw, {{0, 0}, frame.io.DisplaySize}, with_art ? kListVeil : kListVeilDark);
}

// Takes the cues by value and adds its own at the end, so a page's own prompts stand before
// "BACK".
void BackPrompt(Frame& frame, std::vector<Cue> cues = {}) {
  cues.push_back({Button::B, "BACK"});
  Prompts(frame, frame.stage.At(40, 662), cues, 15);
}

void LeaderboardRows(Frame& frame, const std::vector<LbRow>& rows) {
  const kit::Fonts& fonts = *kit::GetFonts();
  const float s = frame.stage.scale;
  // The x of each heading is repeated in the calls that draw the rows below; a column moves only
  // when both are changed.
  constexpr std::pair<float, std::string_view> kHeads[] = {
      {64, "#"}, {130, "SOLDIER"}, {820, "SCORE"}, {980, "TIME"}, {1130, "FLAGS"}};
  for (const auto& [x, head] : kHeads) {
    kit::Spaced(frame.draw, fonts.caption, 11 * s, frame.stage.At(x, 176), kTextDim, head, 2 * s);
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    const float top = 200 + 44 * static_cast<float>(i);
    // Tops are 44 apart from 200: the tenth row starts at 596, the eleventh would start at 640 and
    // ends the loop.
    if (top >= kListBottom) break;
    const LbRow& row = rows[i];
    const bool own = IsPlayer(frame.menu, row.name);
    const ImU32 colour = own ? kTextBright : kTextPlain;
    ListBand(frame, top, 40, own);
    const auto number = [&](float x, const std::string& text) {
      kit::Text(frame.draw, fonts.caption, 15 * s, frame.stage.At(x, top + 11), colour, text);
    };
    // The place is simply the row's position in the answer. Nothing is sorted here, so the order
    // has to come with the list.
    number(64, std::to_string(i + 1));
    PlayerName(frame, 19, 130, top + 8, 820 - kColumnGap, colour, row.name);
    number(820, std::to_string(row.score));
    // 7500 seconds give 7500 / 3600 = 2 hours and 125 % 60 = 5 minutes, shown as "2H 05M".
    // Left-over seconds are dropped.
    number(980, fmt::format("{}H {:02d}M", row.seconds / 3600, row.seconds / 60 % 60));
    number(1130, std::to_string(row.captures));
  }
}

void ScoreboardRows(Frame& frame, const std::vector<LbRow>& rows) {
  const kit::Fonts& fonts = *kit::GetFonts();
  const float s = frame.stage.scale;
  for (size_t i = 0; i < rows.size(); ++i) {
    const float top = 176 + 44 * static_cast<float>(i);
    if (top >= kListBottom) break;
    const bool own = IsPlayer(frame.menu, rows[i].name);
    const ImU32 colour = own ? kTextBright : kTextPlain;
    ListBand(frame, top, 40, own);
    kit::Text(frame.draw, fonts.caption, 15 * s, frame.stage.At(64, top + 11), colour,
              std::to_string(i + 1));
    const std::string score = std::to_string(rows[i].score);
    // Measured in pixels and divided back into stage units, which PlayerName expects. A score 30
    // units wide lets the name run to 1216 - 30 - 16 = 1170.
    const float score_width = kit::TextWidth(fonts.caption, 16 * s, score) / s;
    PlayerName(frame, 19, 130, top + 8, 1216 - score_width - kColumnGap, colour, rows[i].name);
    RightAligned(frame, fonts.caption, 16, 1216, top + 10, colour, score);
  }
}

// Without a gid there is no match to name, so the text is the server field if it holds something
// and "IN THE MENUS" if not. With a gid the map follows the server's name when it is known.
// JoinFriend uses the same test to decide whether a row can be joined.
std::string WhereAbouts(const FriendRow& row) {
  if (row.gid.empty()) return row.server.empty() ? "IN THE MENUS" : qor::ToUpper(row.server);
  std::string text = qor::ToUpper(row.server);
  if (!row.map.empty()) text += "  /  " + qor::ToUpper(row.map);
  return text;
}

// Gives the row that was clicked.
std::optional<size_t> FriendRows(Frame& frame, const std::vector<FriendRow>& rows, int& selected) {
  const kit::Fonts& fonts = *kit::GetFonts();
  const float s = frame.stage.scale;
  std::optional<size_t> clicked;
  for (size_t i = 0; i < rows.size(); ++i) {
    const float top = 176 + 54 * static_cast<float>(i);
    if (top >= kListBottom) break;
    const Rect band = frame.stage.Box(40, top, 1240, top + 48);
    // The pointer moves the same selection as the keys. It is the caller's own variable, so the
    // row stays chosen after the pointer has left.
    if (frame.PointsAt(band)) selected = static_cast<int>(i);
    if (band.Clicked()) clicked = i;
    const bool chosen = static_cast<int>(i) == selected;
    ListBand(frame, top, 48, chosen);
    // The name takes up to half of the row; where the player is has the rest.
    const std::string where = kit::CutToWidth(fonts.caption, 15 * s, WhereAbouts(rows[i]),
                                              (kFriendRowWidth / 2 - kColumnGap) * s);
    // At its longest the place takes 1152 / 2 - 16 = 560 units. The name then ends at 1216 - 560 -
    // 16 = 640, which still leaves it 576; a shorter place leaves it more.
    const float where_width = kit::TextWidth(fonts.caption, 15 * s, where) / s;
    PlayerName(frame, 21, 64, top + 10, 1216 - where_width - kColumnGap,
               chosen ? kTextBright : kTextPlain, rows[i].name);
    RightAligned(frame, fonts.caption, 15, 1216, top + 15,
                 rows[i].gid.empty() && rows[i].server.empty() ? kTextDim : kTextPlain, where);
  }
  return clicked;
}

// Looks the friend's gid up in the server list, as Join needs the whole record. A friend without a
// gid, or on a server that the list does not hold, leaves the page as it is.
void JoinFriend(GameMenu& menu, const FriendRow& row) {
  if (row.gid.empty()) return;
  // Kept in a local until Join returns, because Join is given a reference to an entry found
  // through it.
  const ServerList::Servers servers = menu.server_list.servers();
  const auto server = std::ranges::find(*servers, row.gid, &ServerInfo::gid);
  if (server == servers->end()) return;
  QOR_LOG_INFO("VN friends: joining {} on {}", row.name, server->name);
  Join(menu, *server);
}

}  // namespace

void LeaderboardsPage(Frame& frame) {
  GameMenu& menu = frame.menu;
  menu.NotePage("leaderboards");
  BoardFetch<LbRow>& fetch = menu.State<Boards>().leaderboard;
  fetch.FetchWhenDue(frame.now, [] { return JsonLine().Text("op", "leaderboard"); });
  // Status and rows are drawn from this one copy, so they agree with each other within a frame.
  const BoardCopy<LbRow> copy = fetch.Copy();

  Backdrop(frame, true);
  ListHeading(frame, "EVERY PLAYER, BY SCORE", "LEADERBOARDS");
  // The total comes with the answer and is not counted from the rows, so it can be larger than the
  // number on the page.
  ListStatus(frame, StatusOf(copy, "ASKING THE SERVERS...",
                             fmt::format("{} {}", copy.total, Players(copy.total))));
  LeaderboardRows(frame, copy.rows);
  BackPrompt(frame);

  if (!frame.input.b) return;
  // Reads the mark and clears it in one step, so it decides a single way back: to the pause menu
  // if the page was opened there, otherwise home.
  if (std::exchange(menu.from_pause.leaderboards, false)) {
    menu.page = Page::kPause;
    menu.pause.row = kPauseLeaderboards;
  } else {
    GoHome(menu, kHomeLeaderboards);
  }
}

void FriendsPage(Frame& frame) {
  GameMenu& menu = frame.menu;
  menu.NotePage("friends");
  Boards& boards = menu.State<Boards>();
  boards.friends.FetchWhenDue(frame.now, [] { return JsonLine().Text("op", "players"); });
  BoardCopy<FriendRow> copy = boards.friends.Copy();
  // The player's own row goes before anything is counted. Status, selection and clicks then all
  // use the positions of the shortened list.
  std::erase_if(copy.rows, [&](const FriendRow& row) { return IsPlayer(menu, row.name); });
  const int count = static_cast<int>(copy.rows.size());

  int& selected = boards.friend_row;
  // Guards the remainders below against a division by zero. Adding count - 1 steps back without
  // going negative: from row 0 of 4 it gives 3 % 4 = 3.
  if (count > 0) {
    if (frame.input.up) selected = (selected + count - 1) % count;
    if (frame.input.down) selected = (selected + 1) % count;
  }
  // The list may have shrunk since the last frame. For an empty one the upper bound is max(0, 1) -
  // 1 = 0, since clamp needs bounds in order.
  selected = std::clamp(selected, 0, std::max(count, 1) - 1);

  Backdrop(frame, true);
  ListHeading(frame, "JOIN MATCH WITH FRIENDS", "PLAYERS ONLINE");
  ListStatus(frame, StatusOf(copy, "ASKING THE SERVERS...",
                             count == 0 ? "NOBODY ELSE IS SIGNED IN RIGHT NOW"
                                        : fmt::format("{} {} SIGNED IN", count, Players(count))));
  const std::optional<size_t> clicked = FriendRows(frame, copy.rows, selected);
  BackPrompt(frame, {{Button::A, "JOIN"}});

  std::optional<size_t> chosen = clicked;
  // Read after FriendRows, so A takes a row that the pointer has just chosen, and it wins over a
  // click in the same frame.
  if (frame.input.a && count > 0) chosen = static_cast<size_t>(selected);
  if (chosen) return JoinFriend(menu, copy.rows[*chosen]);
  if (frame.input.b) GoHome(menu, kHomeBrowser);
}

void ScoreboardPage(Frame& frame) {
  GameMenu& menu = frame.menu;
  menu.NotePage("scoreboard");
  BoardFetch<LbRow>& fetch = menu.State<Boards>().scoreboard;
  // The gid is read when the request is built, so each new request asks about the server joined at
  // that time.
  fetch.FetchWhenDue(frame.now, [&] {
    return JsonLine().Text("op", "scoreboard").Text("gid", menu.join.joined_gid);
  });
  const BoardCopy<LbRow> copy = fetch.Copy();

  Backdrop(frame, false);
  ListHeading(frame, menu.join.name.empty() ? "THIS SERVER" : qor::ToUpper(menu.join.name),
              "SCOREBOARD");
  ListStatus(frame, StatusOf(copy, "ASKING THE SERVER...",
                             fmt::format("{} {}", copy.rows.size(), Players(copy.rows.size()))));
  ScoreboardRows(frame, copy.rows);
  BackPrompt(frame);

  if (!frame.input.b) return;
  menu.page = Page::kPause;
  menu.pause.row = kPauseScoreboard;
}

// Asks for a new list at once instead of waiting until one is due, and notes where the page was
// opened for its way back.
void OpenLeaderboards(GameMenu& menu, bool from_pause) {
  menu.State<Boards>().leaderboard.FetchAtOnce();
  menu.from_pause.leaderboards = from_pause;
  menu.page = Page::kLeaderboards;
}

}  // namespace varnok::menu
