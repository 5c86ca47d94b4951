// Page 6, "CUSTOM MATCH": the choices of a match that this PC hosts, and the view that follows a
// started one until the player is in it.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "qor/base/text.h"
#include "qor/logging/log.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/home/home.h"
#include "varnok/menu/online/list_heading.h"
#include "varnok/menu/online/online.h"
#include "varnok/menu/online/private_match_state.h"
#include "varnok/menu/online/text_entry.h"
#include "varnok/menu/widgets/widgets.h"

namespace varnok::menu {
namespace {

using kit::Button;

// Draws the custom match page and handles its input in the same pass, once a frame.
// PrivateMatchPage picks the view from state.hosting: the editable rows while it is false, the
// progress of the start while it is true. Edits go into the shared PrivateMatchState and are saved
// at once. Hosting goes through HostPrivateMatch, which sets the flag on success or leaves a
// message for the side panel on failure. The starting view only reads the status that
// PrivateMatchTick refreshes, and its back button stops the match and returns to the rows.
constexpr float kRowsLeft = 40;
constexpr float kRowsRight = 760;
constexpr float kRowsTop = 170;
constexpr float kTallRow = 46;
constexpr float kSmallRow = 34;
// Seconds after the start in which a server that is not running counts as still starting rather
// than stopped.
constexpr double kStoppedGrace = 3;
constexpr double kStartLimit = 150;

constexpr ImU32 kMessageRed = 0xff5a64e8;

struct RowText {
  std::string_view title;
  std::string_view help;
};

// Indexed by the row constants, not by the order on the page, so a new row needs its entry at the
// matching place. The two PASSWORD entries are the switch and, after it, the text.
constexpr std::array<RowText, 10> kRows{{
    {"MAP",
     "The map your match plays. All four in turn: the next map after each round, as on the "
     "official servers."},
    {"SERVER NAME",
     "The match's name in the server browser. Type it with the keyboard; left empty it is your "
     "name's match."},
    {"NETWORK TYPE",
     "Online: your match is on everybody's server browser, on the Community tab. LAN: for the PCs "
     "of your own network, with no internet needed; your PC answers the sign-in and the match "
     "list itself, and the match is on their browser's LAN tab (or they type your PC's network "
     "address in Direct connect)."},
    {"SHOW IN BROWSER",
     "Yes: everybody sees your match on the server browser's Community tab and can join. No: only "
     "friends you give the address to (Direct connect). A LAN match is always found by the PCs of "
     "your network."},
    {"UPNP",
     "On, your router is asked to open the match's port (UPnP) and the port is chosen for you. "
     "Off, you open the port below on your router yourself."},
    {"PORT",
     "The UDP port players reach your match on, when UPnP is off or the match is a LAN one: 18300 "
     "unless you want another. For an Online match, open it on your router for friends outside "
     "your home."},
    {"HOST THE MATCH",
     "Your PC runs the match's server while you play, and you join it. Friends join with Direct "
     "connect in the server browser: the pause copies the address for you. The match ends when "
     "you leave it."},
    {"TICK RATE",
     "How many times a second the match is simulated. 60 is the default; 30 is the original "
     "game's and asks less of your PC and of every player's connection. A player's game takes the "
     "match's rate when it joins."},
    {"PASSWORD",
     "On, only players who type the match's password can join; the server browser shows a "
     "padlock by its name. Off, anybody who sees the match can join."},
    {"PASSWORD",
     "The password players type to join: up to 24 letters, digits or signs, no spaces. Give it to "
     "your friends yourself."},
}};

// Numbered rows are also the tall ones: DrawRow and Editing both take the row's height from this,
// so the bands and the spacing stay in step.
bool Numbered(int row) { return row != kRowUpnp && row != kRowPort && row < kRowPasswordOn; }
bool IsSwitch(int row) { return row == kRowUpnp || row == kRowPasswordOn; }

struct Value {
  std::string text;
  bool dimmed = false;
};

Value ValueOf(const GameMenu& menu, const PrivateMatchChoices& choices, int row) {
  switch (row) {
    case kRowMap:
      return {std::string(PrivateMatchMapTitle(choices.map))};
    case kRowName: {
      if (!choices.name.empty()) return {choices.name};
      const std::string_view player = menu.settings.View("player_name");
      // PrivateMatchOptionsOf builds the same fallback for the match itself, so the two wordings
      // have to change together.
      return {player.empty() ? "Custom match" : std::string(player) + "'s match", true};
    }
    case kRowNetwork:
      return {choices.lan ? "LAN" : "ONLINE"};
    case kRowListed:
      return {choices.listed ? "YES" : "NO"};
    case kRowUpnp:
      return {choices.upnp ? "ON" : "OFF"};
    case kRowPort:
      // With UPnP on and no LAN the typed port is not used, so the row hides it; the text stays in
      // the choices and shows again when it counts.
      return {!choices.lan && choices.upnp ? "AUTOMATIC" : choices.port};
    case kRowTick:
      return {
          fmt::format("{}{}", choices.tick, choices.tick == 60 ? "Hz - Default" : "Hz - Original")};
    case kRowPasswordOn:
      return {choices.password_on ? "ON" : "OFF"};
    case kRowPassword:
      if (choices.password.empty()) return {"Type a password", true};
      // One star for each character typed, so the length can be seen but not the password.
      return {std::string(choices.password.size(), '*')};
    default:
      return {};
  }
}

// The point given is the middle of the track's right edge. The track is 44 by 20 units, and the
// knob's centre stays 10 units in from whichever end it is at.
void DrawSwitch(Frame& frame, ImVec2 right_middle, bool on) {
  const float s = frame.stage.scale;
  const Rect track{right_middle - ImVec2(44 * s, 10 * s), right_middle + ImVec2(0, 10 * s)};
  kit::Fill(frame.draw, track, on ? kit::kGreen : 0xff3a4240, 10 * s);
  const float knob = on ? track.max.x - 10 * s : track.min.x + 10 * s;
  frame.draw->AddCircleFilled({knob, right_middle.y}, 8 * s, kit::kChalk, 20);
  kit::Text(frame.draw, kit::GetFonts()->bold, 12 * s, {track.min.x - 34 * s, track.min.y + 3 * s},
            kTextPlain, on ? "ON" : "OFF");
}

// Draws one row and gives its band.
Rect DrawRow(Frame& frame, const PrivateMatchState& state, int row, float top, int number) {
  const Stage& stage = frame.stage;
  const float s = stage.scale;
  const kit::Fonts& fonts = *kit::GetFonts();
  const bool focused = state.focus == row;
  const float height = Numbered(row) ? kTallRow : kSmallRow;
  // The band is 4 units shorter than the row, which leaves the gap between rows. It is also the
  // area that the pointer and clicks are tested against.
  const Rect band = stage.Box(kRowsLeft, top, kRowsRight, top + height - 4);
  kit::Fill(frame.draw, band, focused ? kBandBright : kBand);
  if (focused)
    kit::Fill(frame.draw, stage.Box(kRowsLeft, top, kRowsLeft + 4, top + height - 4), kAccent);
  const float middle = band.centre().y;
  float x = kRowsLeft + 20;
  if (Numbered(row)) {
    kit::Text(frame.draw, fonts.caption, 13 * s, stage.At(x, 0) + ImVec2(0, middle - 7 * s),
              kTextDim, fmt::format("{:02d}", number));
    x += 36;
  } else {
    x += 36;
  }
  const float title_size = (focused ? 20 : Numbered(row) ? 16 : 13) * s;
  kit::GameText(frame.draw, kit::GameFont::HeadlineMedium, title_size,
                {stage.At(x, 0).x, middle - title_size / 2}, focused ? kTextBright : kTextPlain,
                kRows[row].title);

  const ImVec2 right(band.max.x - 16 * s, middle);
  if (row == kRowHost) {
    if (focused) {
      // The first call has no draw list and serves only to get the glyph's width, so that the
      // second can end at the right margin.
      const float width =
          kit::Glyph(nullptr, PromptStyle(frame.menu), Button::A, "Enter", {}, 22 * s, false);
      kit::Glyph(frame.draw, PromptStyle(frame.menu), Button::A, "Enter", right - ImVec2(width, 0),
                 22 * s);
    }
    return band;
  }
  if (IsSwitch(row)) {
    DrawSwitch(frame, right, row == kRowUpnp ? state.choices.upnp : state.choices.password_on);
    return band;
  }
  const Value value = ValueOf(frame.menu, state.choices, row);
  const bool typed = TypedPrivateMatchRow(state.choices, row);
  std::string shown = value.text;
  if (focused && typed) {
    // The cursor is on for half a second and off for the next: at 10.2 s the floor is 20, even,
    // and it shows; at 10.7 s it is 21 and it does not.
    if (static_cast<int64_t>(std::floor(frame.now * 2)) % 2 == 0) shown += "_";
  } else if (focused) {
    shown = "<  " + shown + "  >";
  }
  // The middle is in screen pixels, while the position passed here is in stage units like
  // kRowsRight, so the origin and scale are taken out again.
  RightAligned(frame, fonts.bold, 15, kRowsRight - 16, (middle - stage.origin.y) / s - 9,
               value.dimmed ? kTextDim : kTextBright, shown);
  return band;
}

// Runs after the focus has moved in this frame, so the characters go to the newly focused row.
void TakeTyping(Frame& frame, PrivateMatchState& state) {
  if (!TypedPrivateMatchRow(state.choices, state.focus)) return;
  AskForTextInput();
  std::u32string typed;
  for (const ImWchar c : frame.io.InputQueueCharacters) typed += static_cast<char32_t>(c);
  const int backspaces = BackspacePressed() ? 1 : 0;
  // A copy to compare with, so that the settings are saved only when the text really changed and
  // not in every frame, nor for a character that was refused. The three fields compared are the
  // ones typing can alter.
  const PrivateMatchChoices before = state.choices;
  TypeIntoPrivateMatchRow(state.choices, state.focus, typed, backspaces);
  if (state.choices.name != before.name || state.choices.password != before.password ||
      state.choices.port != before.port) {
    SavePrivateMatchChoices(frame.menu);
  }
}

// Needs the focus to be in the list, which Editing sees to first. Adding the count makes the move
// wrap: with seven rows, up from the first gives (0 - 1 + 7) % 7 = 6, the last.
void MoveFocus(PrivateMatchState& state, const std::vector<int>& rows, int step) {
  const auto at = std::ranges::find(rows, state.focus) - rows.begin();
  const auto count = static_cast<std::ptrdiff_t>(rows.size());
  state.focus = rows[(at + step + count) % count];
}

// Hosting does not save here, because HostPrivateMatch saves once its checks have passed. On a row
// that takes typing there is nothing to step, so the press just stores the text. The port row set
// to AUTOMATIC falls through to the step, which refuses it, and nothing happens.
void Choose(GameMenu& menu, PrivateMatchState& state, int row) {
  if (row == kRowHost) return HostPrivateMatch(menu);
  if (TypedPrivateMatchRow(state.choices, row)) return SavePrivateMatchChoices(menu);
  if (StepPrivateMatchRow(state.choices, row, 1)) SavePrivateMatchChoices(menu);
}

void Leave(GameMenu& menu, PrivateMatchState& state) {
  state.message.clear();
  GoHome(menu, kHomeCustomMatch);
}

void SidePanel(Frame& frame, const PrivateMatchState& state) {
  const Stage& stage = frame.stage;
  const float s = stage.scale;
  const kit::Fonts& fonts = *kit::GetFonts();
  const int map = state.choices.map;
  // All maps in turn has no picture of its own and shows the first map's; without this case
  // PrivateMatchMapName would clamp the choice to the last map.
  MapPicture(frame, stage.Box(800, 170, 1240, 418),
             map >= kAllMaps ? PrivateMatchMapName(0) : PrivateMatchMapName(map));
  Chip(frame, stage.At(800, 428), 20 * s,
       state.choices.lan ? "YOUR OWN SERVER · ON YOUR NETWORK'S LAN TAB"
                         : "YOUR OWN SERVER · ON THE COMMUNITY TAB",
       kit::kInk, kit::kChalk);
  // A message takes the place of the row's help until the page is left or opened again, or the
  // next attempt to host passes its checks.
  const bool message = !state.message.empty();
  kit::Wrapped(frame.draw, fonts.plain, 15 * s, stage.At(800, 466),
               message ? kMessageRed : kTextDim, message ? state.message : kRows[state.focus].help,
               440 * s);
}

void Editing(Frame& frame, PrivateMatchState& state) {
  GameMenu& menu = frame.menu;
  const Input& input = frame.input;
  const std::vector<int> rows = ShownPrivateMatchRows(state.choices);
  // The focus can name a row that the current choices hide. It has to be put on a shown one before
  // MoveFocus looks it up.
  if (std::ranges::find(rows, state.focus) == rows.end()) state.focus = kRowNetwork;
  if (input.up) MoveFocus(state, rows, -1);
  if (input.down) MoveFocus(state, rows, 1);
  TakeTyping(frame, state);
  // Left and right do nothing on a row that takes typing; there the keyboard changes the value.
  if (input.Horizontal() != 0 && !TypedPrivateMatchRow(state.choices, state.focus) &&
      StepPrivateMatchRow(state.choices, state.focus, input.Horizontal())) {
    SavePrivateMatchChoices(menu);
  }

  ListHeading(frame, "HOSTED ON THIS PC", "CUSTOM MATCH");
  std::optional<int> clicked;
  float top = kRowsTop;
  int number = 0;
  // The rows are asked for again, because the step above may have changed them: a switch to LAN
  // removes SHOW IN BROWSER and UPNP in this same frame.
  for (const int row : ShownPrivateMatchRows(state.choices)) {
    // Numbers count the shown rows, so they have no holes: HOST THE MATCH is 05 for a LAN match
    // and 06 for an online one.
    if (Numbered(row)) ++number;
    const Rect band = DrawRow(frame, state, row, top, number);
    // The row has been drawn by now, so its highlight follows the pointer in the next frame, while
    // the side panel and the prompt below already use the new focus.
    if (frame.PointsAt(band)) state.focus = row;
    // The click is only noted here and carried out after the loop, so that the choices do not
    // change while the rows are being drawn.
    if (band.Clicked()) clicked = row;
    top += Numbered(row) ? kTallRow : kSmallRow;
  }
  const bool host_clicked = GreenButton(frame, frame.stage.Box(kRowsLeft, top + 6, 360, top + 44),
                                        Button::A, "HOST THE MATCH");
  SidePanel(frame, state);
  Prompts(frame, frame.stage.At(40, 662),
          {{Button::A, state.focus == kRowHost ? "HOST" : "CHANGE"}, {Button::B, "BACK"}}, 15);

  // One action a frame at most, with the button on the focused row first, then the green button,
  // then a clicked row, and back last.
  if (frame.input.a) return Choose(menu, state, state.focus);
  if (host_clicked) return Choose(menu, state, kRowHost);
  if (clicked) return Choose(menu, state, *clicked);
  if (frame.input.b) Leave(menu, state);
}

// The reason the start failed, or empty while it is still under way; the caller uses emptiness to
// choose between progress and failure. The order counts: a server that has stopped is reported
// before any state it last gave, and the time limit comes last so that a known reason is shown
// instead of it.
std::string StartingMessage(const PrivateMatchState& state, double elapsed) {
  const PrivateMatchStatus& status = state.status;
  if (!status.running && elapsed > kStoppedGrace) {
    return R"(Your server stopped. Its log: user\private_match\server.log.)";
  }
  if (status.state == "refused") return "The main backend refused the match: " + status.why;
  if (status.state == "port in use") {
    return fmt::format("UDP {} is in use on this PC: another server runs here.", status.port);
  }
  if (status.state == "no backend") {
    return state.choices.lan
               ? "The LAN match could not start its own services: another program on this PC "
                 "already uses TCP 18241, 18246 or 18250 (another match, or a test backend: the "
                 "test launcher runs one). Close it and host again."
               : "The main backend does not answer. Check your internet connection.";
  }
  if (elapsed > kStartLimit) {
    return R"(Your server did not come up in time. Its log: user\private_match\server.log.)";
  }
  return {};
}

void PrivateMatchStarting(Frame& frame, PrivateMatchState& state) {
  const Stage& stage = frame.stage;
  const float s = stage.scale;
  const kit::Fonts& fonts = *kit::GetFonts();
  const double elapsed = frame.now - state.hosting_since;
  const std::string message = StartingMessage(state, elapsed);
  // The step in progress, as an index into kSteps: 0 until the server runs, 1 while it runs, 2
  // once it is registered, which is also when PrivateMatchTick can join it.
  const int step = !state.status.running ? 0 : state.status.state == "registered" ? 2 : 1;
  ListHeading(frame, fmt::format("STARTING · {} S", static_cast<int>(elapsed)),
              PrivateMatchMapTitle(state.choices.map));
  constexpr std::array<std::string_view, 3> kSteps{"STARTING YOUR SERVER", "LOADING THE MAP",
                                                   "JOINING YOUR MATCH"};
  for (int i = 0; i < 3; ++i) {
    const float top = 190 + 56 * static_cast<float>(i);
    ListBand(frame, top, 46, i == step);
    const ImVec2 mark = stage.At(70, top + 23);
    // Steps before the current one get a full green dot. The current one gets a turning arc, but
    // only while there is no failure; after one it falls back to the plain ring of the steps not
    // reached.
    if (i < step) {
      frame.draw->AddCircleFilled(mark, 9 * s, kit::kGreen, 20);
    } else if (i == step && message.empty()) {
      const float turn = static_cast<float>(frame.now) * 4;
      frame.draw->PathArcTo(mark, 9 * s, turn, turn + 4.5f, 16);
      frame.draw->PathStroke(kTextBright, 0, 2 * s);
    } else {
      frame.draw->AddCircle(mark, 9 * s, kTextDim, 20, 1.5f * s);
    }
    kit::GameText(frame.draw, kit::GameFont::HeadlineMedium, 16 * s, stage.At(96, top + 15),
                  i <= step ? kTextBright : kTextDim, kSteps[i]);
  }
  kit::Wrapped(
      frame.draw, fonts.plain, 15 * s, stage.At(40, 370), message.empty() ? kTextDim : kMessageRed,
      message.empty() ? "Your PC is starting the match's server. You join it as soon as it is up."
                      : message,
      700 * s);
  Prompts(frame, stage.At(40, 662), {{Button::B, message.empty() ? "CANCEL" : "BACK"}}, 15);
  if (!frame.input.b) return;
  QOR_LOG_INFO("VN private match: {} on the starting page",
               message.empty() ? std::string("cancelled") : "back after: " + message);
  // The server is stopped before the flags are cleared, since PrivateMatchTick does nothing once
  // hosting is false and would not stop it later.
  StopPrivateMatch();
  state.hosting = state.own_match = false;
  // Carries the failure over to the rows, where the side panel shows it in red. After a plain
  // cancel it is empty, and the help shows.
  state.message = message;
}

}  // namespace

void PrivateMatchPage(Frame& frame) {
  GameMenu& menu = frame.menu;
  menu.NotePage("custom match");
  PrivateMatchState& state = menu.State<PrivateMatchState>();
  MenuBackdrop(frame);
  kit::Fill(frame.draw, {{0, 0}, frame.io.DisplaySize}, kListVeil);
  if (state.hosting) return PrivateMatchStarting(frame, state);
  Editing(frame, state);
}

// True only while the focused row takes typing on this page. Once hosting begins the rows are
// gone, so it turns false even though the focus is kept.
bool PrivateMatchTakesText(GameMenu& menu) {
  const PrivateMatchState& state = menu.State<PrivateMatchState>();
  return menu.page == Page::kPrivateMatch && !state.hosting &&
         TypedPrivateMatchRow(state.choices, state.focus);
}

// Reads the choices from the settings again, replacing those in the state. A caller that wants
// another row focused has to set it after this call, as HostLanAtStartTick does with kRowHost.
void OpenPrivateMatch(GameMenu& menu) {
  PrivateMatchState& state = menu.State<PrivateMatchState>();
  state.focus = kRowMap;
  state.message.clear();
  LoadPrivateMatchChoices(menu);
  menu.page = Page::kPrivateMatch;
}

}  // namespace varnok::menu
