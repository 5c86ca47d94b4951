// The questions on the way into a match: the password, an experimental rate, another tick rate and
// a server on its own backend.
#include <fmt/format.h>

#include <array>
#include <cmath>

#include "qor/logging/log.h"
#include "varnok/guest/tick_rate.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/online/join_gates.h"
#include "varnok/menu/online/online.h"
#include "varnok/menu/online/server_choice.h"
#include "varnok/menu/online/text_entry.h"
#include "varnok/menu/widgets/widgets.h"
#include "varnok/online/net/server_datagrams.h"

namespace varnok::menu {
namespace {

constexpr std::string_view kCancel = "Cancel", kRestartAndJoin = "Restart and join";

// The text after the address's last colon; empty without one.
std::string PortOf(std::string_view address) {
  // The last colon is the one that counts: "host:7777" gives "7777", and an address that ends in
  // its colon gives an empty port, the same as one without a colon.
  const size_t colon = address.rfind(':');
  return colon == address.npos ? std::string() : std::string(address.substr(colon + 1));
}

// Printable ASCII from '!' to '~', without the space, the double quote and the backslash.
// TypePassword relies on this range: each accepted character is one byte, so its cast to char
// loses nothing, size() counts characters and pop_back removes a whole one.
bool CharacterFitsPassword(ImWchar character) {
  return character >= 33 && character <= 126 && character != '"' && character != '\\';
}

// PasswordPopup runs this before it draws, so the card shows what was typed in the same frame.
void TypePassword(JoinGates& gates, const ImGuiIO& io) {
  AskForTextInput();
  for (const ImWchar character : io.InputQueueCharacters) {
    // A character that does not fit is skipped on its own and the ones queued after it are still
    // tried. At 24 characters the rest of the queue is dropped, while Backspace below still works.
    if (!CharacterFitsPassword(character) || gates.password.size() >= kLongestPassword) continue;
    gates.password += static_cast<char>(character);
    // The first accepted character takes away the message of the last attempt, and the card shows
    // its hint again. Backspace leaves the message standing.
    gates.password_message.clear();
  }
  if (BackspacePressed() && !gates.password.empty()) gates.password.pop_back();
}

void DrawPasswordCard(Frame& frame, const JoinGates& gates) {
  const Stage& stage = frame.stage;
  const float s = stage.scale;
  const kit::Fonts& fonts = *kit::GetFonts();
  DimWindow(frame);
  // Where the questions stand: its tape then lies between the first two rows of the friends list,
  // clear of their lettering.
  const Rect card = CardBox(frame, 390, 230, 890, 490);
  TapedSheet(frame, card);
  kit::Heading(frame.draw, 30 * s, card.min + stage.By(30, 30), kit::kInk,
               "THIS MATCH HAS A PASSWORD", 1.5f * s, 440 * s);
  kit::Text(frame.draw, fonts.bold, 16 * s, card.min + stage.By(30, 78), kit::kInkSoft,
            gates.password_server.name);
  const Rect box = Rect::Sized(card.min + stage.By(30, 112), stage.By(440, 44));
  kit::Fill(frame.draw, box, kit::kPaperLight);
  kit::Outline(frame.draw, box, kit::kGreen, 2 * s);
  // Only the length of the password reaches the screen, one star for each character. The caret
  // below is placed by the measured width of these stars.
  const std::string stars(gates.password.size(), '*');
  const ImVec2 text_at = box.min + stage.By(14, 12);
  kit::Text(frame.draw, fonts.bold, 20 * s, text_at, kit::kInk, stars);
  if (CaretShows(frame.now, 0.5)) {
    const float x = text_at.x + kit::TextWidth(fonts.bold, 20 * s, stars) + 2 * s;
    kit::Fill(frame.draw, {{x, box.min.y + 10 * s}, {x + 2 * s, box.max.y - 10 * s}}, kit::kInk);
  }
  // The message doubles as the failure mark, so a host that did not answer is shown in red just as
  // a wrong password is.
  const bool wrong = !gates.password_message.empty();
  kit::Wrapped(
      frame.draw, fonts.plain, 15 * s, card.min + stage.By(30, 174),
      wrong ? kit::kStampRed : kit::kInkSoft,
      wrong ? gates.password_message : "Ask the match's host for it. Enter joins, Esc goes back.",
      440 * s);
}

// Knocks at the match with the typed password and goes on to Join only when it was accepted. After
// any other result the card stays up with a message, ready for another attempt.
void SubmitPassword(GameMenu& menu, JoinGates& gates) {
  const ServerInfo& server = gates.password_server;
  const KnockResult result =
      KnockMatch(server.address, menu.settings.View("player_name"), gates.password);
  QOR_LOG_INFO("VN join: the password for {} was {}", server.name,
               result == KnockResult::kAccepted  ? "right"
               : result == KnockResult::kRefused ? "wrong"
                                                 : "not answered");
  // Emptied after every knock, whatever its result, so a new attempt starts from an empty field.
  // PasswordPopup does not submit an empty one, so holding Enter does not repeat the knock.
  gates.password.clear();
  if (result == KnockResult::kAccepted) {
    // The mark is lowered before Join runs: lowered afterwards, it could take away a question that
    // Join itself had just raised.
    menu.popups.password = false;
    gates.password_message.clear();
    gates.unlocked_key = UnlockKey(server);
    // `server` refers to the record inside the gates. Join gets a copy, which stays the same even
    // if that record is overwritten on the way.
    const ServerInfo pending = server;
    return Join(menu, pending);
  }
  gates.password_message = result == KnockResult::kRefused
                               ? "That is not the password."
                               : "The match's host does not answer. Try again in a moment.";
}

constexpr ImU32 kExperimentalVeil = 0xbe080c0a;
constexpr float kExperimentalTurn = -0.3f;
constexpr std::array<std::string_view, 2> kExperimentalWarnings{
    "This server is known to have potential game breaking issues. Increasing the server tick rate "
    "introduces changes to the physics engine, which is currently being decoupled from its "
    "original timing. This may cause unexpected behaviour, physics inconsistencies, broken "
    "mechanics or other gameplay issues.",
    "This server is available for testing and feedback purposes only. It is not representative "
    "of the stable gameplay experience and is not recommended for normal gameplay.",
};

// Worked out once per frame by ExperimentalPopup and handed to both the answer and the drawing, so
// the places that take clicks and the buttons on screen come from the same numbers.
struct ExperimentalLayout {
  Rect card;
  Rect close;
  Rect connect;
};

// In its own place over every page: its tape lies clear of the lettering of each page that a join
// starts from, the browser's too.
ExperimentalLayout LayOutExperimental(const Stage& stage) {
  // In stage units the card is 680 by 350. The buttons run from y 430 to 474, "Close" from x 330
  // to 580 and "Connect anyway" from 600 to 850, which leaves 20 between them.
  const Rect card = stage.Box(300, 150, 980, 500);
  const float s = stage.scale, top = card.max.y - 70 * s, bottom = card.max.y - 26 * s;
  const auto button = [&](float x) {
    return Rect{{card.min.x + x * s, top}, {card.min.x + (x + 250) * s, bottom}};
  };
  return {.card = card, .close = button(30), .connect = button(300)};
}

// `remaining` is in whole seconds, and zero or less means that the countdown is over. `focus` is 0
// for "Close" and 1 for "Connect anyway".
void DrawExperimentalCard(Frame& frame, const ExperimentalLayout& layout, const ServerInfo& server,
                          int remaining, int focus) {
  const float s = frame.stage.scale, wrap = 620 * s;
  const kit::Fonts& fonts = *kit::GetFonts();
  const Rect& card = layout.card;
  const int rate = ServerRate(server.tick);
  DimWindow(frame, kExperimentalVeil);
  // Made after the veil is drawn and kept until the function ends, so the turn is for the card and
  // what lies on it, not for the darkened window.
  const kit::Turn turn(frame.draw, card.centre(), kExperimentalTurn);
  TapedSheet(frame, card);
  kit::Heading(frame.draw, 36 * s, card.min + ImVec2(30 * s, 26 * s), kit::kInk,
               "EXPERIMENTAL SERVER", 1.5f * s, wrap);
  kit::Spaced(frame.draw, fonts.caption, 11 * s, card.min + ImVec2(32 * s, 72 * s), kit::kStampRed,
              fmt::format("{} · {} HZ", server.name, rate), 1.5f * s);
  // The pen of the paragraphs: each one moves it down by its own wrapped height and 12 units more,
  // so a longer text pushes the next one down instead of running into it.
  ImVec2 at = card.min + ImVec2(30 * s, 98 * s);
  const auto paragraph = [&](std::string_view text) {
    at.y += kit::Wrapped(frame.draw, fonts.plain, 16 * s, at, kit::kInkBody, text, wrap) + 12 * s;
  };
  paragraph(fmt::format(
      "You are connecting to an experimental server currently testing a {}Hz server tick rate.",
      rate));
  for (std::string_view warning : kExperimentalWarnings) paragraph(warning);

  AnswerButton(frame, layout.close, "Close",
               focus == 0 ? AnswerLook::kFocused : AnswerLook::kPlain);
  const std::string connect =
      remaining > 0 ? fmt::format("Connect anyway ({})", remaining) : std::string("Connect anyway");
  // The countdown is tested before the focus, so the button looks disabled for as long as it
  // cannot be chosen.
  AnswerButton(frame, layout.connect, connect,
               remaining > 0 ? AnswerLook::kDisabled
               : focus == 1  ? AnswerLook::kFocused
                             : AnswerLook::kPlain);
}

// The answer to the experimental card in this frame, if any.
std::optional<Answer> ExperimentalAnswer(Frame& frame, const ExperimentalLayout& layout,
                                         bool counting_down) {
  // Takes the input out of the frame, so that code which runs later in it does not act on the same
  // press.
  const Input input = std::exchange(frame.input, {});
  int& focus = frame.menu.question_focus;
  if (counting_down) {
    // Held on "Close" during the countdown. The A button below answers with whatever has the
    // focus, so without this it could connect too early.
    focus = 0;
  } else {
    // With two buttons any direction means the other one. The pointer is looked at afterwards and
    // therefore wins over the directions.
    if (input.AnyDirection()) focus = 1 - focus;
    if (frame.PointsAt(layout.close)) focus = 0;
    if (frame.PointsAt(layout.connect)) focus = 1;
  }
  if (input.b) return Answer::kFirst;
  // The focus is cast straight to the answer, so the numbers 0 and 1 must stay in step with kFirst
  // and kSecond.
  if (input.a) return static_cast<Answer>(focus);
  if (layout.close.Clicked()) return Answer::kFirst;
  // "Close" and B answer at any time, but a click on this button counts only after the countdown.
  if (!counting_down && layout.connect.Clicked()) return Answer::kSecond;
  return std::nullopt;
}

}  // namespace

void PasswordPopup(Frame& frame) {
  GameMenu& menu = frame.menu;
  JoinGates& gates = menu.State<JoinGates>();
  TypePassword(gates, frame.io);
  DrawPasswordCard(frame, gates);
  const Input input = std::exchange(frame.input, {});
  // Going back forgets the typed text and the message, so the card opens clean the next time.
  if (input.b) {
    menu.popups.password = false;
    gates.password.clear();
    gates.password_message.clear();
    return;
  }
  // Only the keyboard's Enter and the pad's Start submit: the pad's A does not.
  if ((EnterPressed() || input.start) && !gates.password.empty()) SubmitPassword(menu, gates);
}

void ExperimentalPopup(Frame& frame) {
  GameMenu& menu = frame.menu;
  JoinGates& gates = menu.State<JoinGates>();
  // Opened at 100 and drawn at 102.3, this leaves 2.7, shown as 3 because it is rounded up.
  // Rounding up also keeps the label and the lock together: the number is above zero exactly as
  // long as `remaining` is.
  const double remaining = gates.experimental_at + kExperimentalCountdown - frame.now;
  const ExperimentalLayout layout = LayOutExperimental(frame.stage);
  // Asked before the card is drawn, so the focus that it may move is shown in this same frame.
  const auto answer = ExperimentalAnswer(frame, layout, remaining > 0);
  DrawExperimentalCard(frame, layout, gates.experimental_server,
                       static_cast<int>(std::ceil(remaining)), menu.question_focus);
  if (!answer) return;
  // Lowered for either answer, and before Join, which may raise a question of its own.
  menu.popups.experimental = false;
  const ServerInfo server = gates.experimental_server;
  if (answer == Answer::kFirst) {
    QOR_LOG_INFO("VN join: the experimental server {} not joined (closed)", server.name);
    return;
  }
  QOR_LOG_INFO("VN join: {} joined anyway ({} Hz, experimental)", server.name,
               ServerRate(server.tick));
  menu.join.join_address = server.address;
  Join(menu, server);
}

void TickPopup(Frame& frame) {
  GameMenu& menu = frame.menu;
  const ServerInfo server = menu.State<JoinGates>().tick_server;
  const int rate = ServerRate(server.tick);
  const auto answer = Question(
      frame, "RESTART TO JOIN",
      fmt::format("This server runs the game at {} Hz and your game is running at {} Hz. The game "
                  "starts again at the server's rate and joins it.",
                  rate, TickRate()),
      kCancel, kRestartAndJoin);
  if (!answer) return;
  menu.popups.tick = false;
  if (answer != Answer::kSecond) return;
  std::vector<GameMenu::HandOver> variables{{"VN_JOIN_TICK", std::to_string(rate)},
                                            {"VN_JOIN_ADDRESS", server.address}};
  // A run that is on its own backend hands that backend on under both names. With an empty host
  // neither variable is passed.
  if (const std::string& own = menu.own_backend.host; !own.empty()) {
    variables.push_back({"VN_OWN_BACKEND", own});
    variables.push_back({"VN_ONLINE_HOST", own});
  }
  QOR_LOG_INFO("VN join: starting again at {} Hz to join {}", rate, server.name);
  menu.Restart(variables);
}

void OwnBackendPopup(Frame& frame) {
  GameMenu& menu = frame.menu;
  const ServerInfo server = menu.State<JoinGates>().own_backend_server;
  const auto answer =
      Question(frame, "RESTART TO JOIN",
               "This server is not on the main server list: it runs on its own backend, as LAN "
               "servers do. The game starts again to join it. The start after that is back on "
               "the main servers.",
               kCancel, kRestartAndJoin);
  if (!answer) return;
  menu.popups.restart = false;
  if (answer != Answer::kSecond) return;
  const std::string& backend = menu.own_backend.restart_backend;
  // Only the port is handed over for the server, since the backend's host travels in its own
  // variable.
  const std::string port = PortOf(server.address);
  QOR_LOG_INFO("VN browser: starting again on the backend at {} to join the server on port {}",
               backend, port);
  // The server's rate goes along with the backend, so one restart carries both and the tick
  // question need not cost a second one.
  menu.Restart({{"VN_OWN_BACKEND", backend},
                {"VN_OWN_BACKEND_JOIN", port},
                {"VN_ONLINE_HOST", backend},
                {"VN_JOIN_TICK", std::to_string(ServerRate(server.tick))}});
}

}  // namespace varnok::menu
