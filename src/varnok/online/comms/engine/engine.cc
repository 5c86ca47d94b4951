/*
 * Keeps the chat with the joined server's relay going, one step after another. A step first brings
 * the connection in line with the joined address, then says hello until the relay has given an id,
 * and with an id reports the player's state and sends texts and voice. Each datagram received goes
 * to the `On` for its type. What belongs to one server lives in `connection_`, which is dropped
 * whole on leaving; the senders and the `On` functions count on its being there.
 */
#include "varnok/online/comms/engine/engine.h"

#include <algorithm>
#include <array>

#include "qor/base/environment.h"
#include "qor/base/text.h"
#include "qor/logging/log.h"

namespace varnok::comms {
namespace {

// After the quick hellos come slow ones without end, so a relay that starts late is still found
// within about a minute.
constexpr int kQuickHellos = 3;
constexpr double kQuickHelloSeconds = 2;
constexpr double kSlowHelloSeconds = 60;
constexpr double kStateSeconds = 0.5;
// A relay sends each text back to its sender at once; one that has not within this time has lost
// it, or is gone.
constexpr double kEchoSeconds = 3;
constexpr double kResolveWarningSeconds = 30;
constexpr double kBroadcastRepeatSeconds = 60;
constexpr size_t kMostSeenLines = 400;
// So that a flood cannot stall the voice.
constexpr int kMostDatagramsAStep = 400;

// Both arrays are indexed by the enum's value, so their order must follow it.
constexpr std::array kChannelNames{"all", "team", "squad"};
constexpr std::array kBroadcastNames{"message", "game update", "restart"};

std::optional<UdpSocket> OpenSocket() {
  if (qor::GetEnv("VN_LOOPBACK_ONLY").value_or("").starts_with('1')) {
    if (auto socket = UdpSocket::Bind({LoopbackAddress().value_or(kLocalHost)})) return socket;
  }
  return UdpSocket::Bind();
}

void Notice(const char* text) { AddLine({.time = Now(), .text = text, .notice = true}); }

}  // namespace

Engine::Engine(Surroundings surroundings)
    : surroundings_(std::move(surroundings)),
      voice_([this](uint16_t sequence, const Vector3& position, const VoiceBlock& block) {
        // Reads the id unchecked, so voice may send only while there is one; `Step` tells it so
        // each time. The function holds `this`, so the engine must stay where it was built.
        Send(VoiceDatagram(*connection_->own_id, sequence, position, block));
      }) {}

void Engine::Step() {
  // Read once, so that everything in the step reckons with the same time.
  now_ = Now();
  const std::string joined = JoinedAddress();
  // Reached in every step outside a match; `Leave` does nothing when there is no connection.
  if (joined.empty() || !surroundings_.in_match()) return Leave("left the match");
  // A change of server leaves the old one and connects to the new one in the same step.
  if (connection_ && connection_->address != joined) Leave("another server");
  if (!connection_ && !Connect(joined)) return;

  connection_->own_id ? ReportState() : SayHello();
  // Comes before the two below: an echo that already waits in the socket counts before its text is
  // judged lost, and a welcome just read lets the waiting texts go out.
  Receive();
  WatchEcho();
  for (const OutgoingText& outgoing : TakeOutbox()) SendText(outgoing);
  voice_.Step(connection_->own_id.has_value(), surroundings_.master_volume(), now_);
}

bool Engine::Connect(const std::string& address) {
  const std::optional<Endpoint> relay = ResolveAddress(address);
  std::optional<UdpSocket> socket = relay ? OpenSocket() : std::nullopt;
  if (!socket) {
    // A failed connection is tried again in every step, so the log is held to one warning in 30 s.
    if (now_ - last_resolve_warning_ > kResolveWarningSeconds) {
      QOR_LOG_WARN("VN comms: {} could not be resolved", address);
      last_resolve_warning_ = now_;
    }
    return false;
  }
  connection_ = Connection{address, *relay, std::move(*socket)};
  QOR_LOG_INFO("VN comms: to {}", address);
  return true;
}

void Engine::Leave(const char* reason) {
  if (!connection_) return;
  // Sent first, since it needs the socket that the reset below closes.
  if (connection_->own_id) Send(ByeDatagram(*connection_->own_id));
  QOR_LOG_INFO("VN comms: off {} ({})", connection_->address, reason);
  connection_.reset();
  voice_.Reset();
  ForgetConnection();
}

void Engine::Send(const Datagram& datagram) const {
  connection_->socket.Send(connection_->relay, datagram);
}

void Engine::SayHello() {
  // With the first hello at 0 s, the next go at 2 s and 4 s, and the fourth not before 64 s.
  const double pause = connection_->hellos < kQuickHellos ? kQuickHelloSeconds : kSlowHelloSeconds;
  if (now_ - connection_->last_hello < pause) return;
  connection_->last_hello = now_;
  Send(HelloDatagram(Team(), Squad(), surroundings_.player_name()));
  // Equality, so that the slow hellos which follow do not log it again.
  if (++connection_->hellos == kQuickHellos) {
    QOR_LOG_INFO("VN comms: no answer from {} (a server without the relay?)", connection_->address);
  }
}

void Engine::ReportState() {
  if (now_ - connection_->last_state < kStateSeconds) return;
  connection_->last_state = now_;
  // Without a camera a default position goes out, marked as not placed.
  const std::optional<CameraPose> camera = Camera();
  Send(StateDatagram(*connection_->own_id, Team(), Squad(), InWorld() && camera,
                     camera.value_or(CameraPose{}).position));
}

void Engine::Receive() {
  // Reused for each datagram, and a message's texts point into it, so an `On` must copy what it
  // keeps.
  uint8_t buffer[2048];
  for (int count = 0; count < kMostDatagramsAStep; ++count) {
    const std::optional<UdpSocket::Received> datagram = connection_->socket.Receive(buffer);
    if (!datagram) break;
    // Datagrams from elsewhere are passed over, but count towards the step's limit.
    if (datagram->from != connection_->relay) continue;
    if (const std::optional<RelayMessage> message = ParseRelayDatagram(datagram->bytes)) {
      NoteHeard();
      // A type added to `RelayMessage` needs an `On` of its own, or this does not compile.
      std::visit([this](const auto& content) { On(content); }, *message);
    }
  }
}

// A relay that speaks again may take the next text, whose loss is then told again.
void Engine::NoteHeard() { connection_->silence_told = false; }

// A relay that has welcomed the client keeps it: the player is told of a lost text and the chat
// goes on, so that a relay which answers only new clients' hellos still carries the next one.
void Engine::WatchEcho() {
  Connection& connection = *connection_;
  bool lost = false;
  // Texts are queued in the order they were sent, so the first that is young enough ends the
  // search. Several lost in one step make one notice.
  while (!connection.unechoed_texts.empty() &&
         now_ - connection.unechoed_texts.front().second >= kEchoSeconds) {
    connection.unechoed_texts.pop_front();
    lost = true;
  }
  // The flag is set only when a text was lost, as `||` stops before the exchange otherwise.
  if (!lost || std::exchange(connection.silence_told, true)) return;
  QOR_LOG_INFO("VN comms: {} did not send a text back", connection.address);
  Notice(kTextNotEchoed);
}

void Engine::On(const Welcome& welcome) {
  // A relay may welcome a client again; only the first is logged, but the id is taken each time.
  if (!connection_->own_id) QOR_LOG_INFO("VN comms: in, id {}", welcome.id);
  connection_->own_id = welcome.id;
  SetConnected(true);
}

void Engine::On(const RelayedLine& line) {
  std::deque<uint32_t>& seen = connection_->seen_lines;
  // Sender and sequence in one number: sender 3 with sequence 5 gives 196613. Senders put each
  // text on the wire twice, and this lets the second copy be dropped.
  const uint32_t key = uint32_t{line.sender} << 16 | line.sequence;
  if (std::ranges::find(seen, key) != seen.end()) return;
  seen.push_back(key);
  if (seen.size() > kMostSeenLines) seen.pop_front();

  // An empty id equals no sender, so before a welcome no line counts as the player's own.
  const ChatLine shown{.time = now_,
                       .channel = line.channel,
                       .from = ShownName(line.name),
                       .text = surroundings_.censor(qor::BlankControls(line.text)),
                       .own = line.sender == connection_->own_id};
  // Only for own lines, as other players' sequences may be the same numbers.
  if (shown.own) NoteEchoed(line.sequence);
  AddLine(shown);
  QOR_LOG_INFO("VN comms: chat {} {}: {}", kChannelNames[static_cast<int>(line.channel)],
               shown.from, shown.text);
}

void Engine::NoteEchoed(uint16_t sequence) {
  std::erase_if(connection_->unechoed_texts,
                [sequence](const auto& text) { return text.first == sequence; });
}

void Engine::On(const Roster& roster) {
  // A roster replaces the last one whole, so players missing from it lose their names here.
  connection_->roster.clear();
  for (const auto& [id, name] : roster.names) connection_->roster[id] = ShownName(name);
}

void Engine::On(const RelayedVoice& voice) {
  // A talker whom the roster does not list is still heard, with an empty name.
  const auto named = connection_->roster.find(voice.talker);
  voice_.Hear(voice, named == connection_->roster.end() ? std::string_view() : named->second, now_);
}

void Engine::On(const Refusal& refusal) {
  if (refusal.code == Refusal::kUnknownClient) {
    // The relay has forgotten this client, so it starts over: without an id, and with the hello's
    // clock set back, the next step says hello at once and at the quick pace.
    connection_->own_id.reset();
    connection_->hellos = 0;
    connection_->last_hello = kLongAgo;
    // Other refusals are logged only up to the first hello, so that one repeated for each hello
    // does not fill the log.
    SetConnected(false);
  } else if (refusal.code == Refusal::kAlwaysLogged || connection_->hellos <= 1) {
    QOR_LOG_INFO("VN comms: refused ({})", qor::BlankControls(refusal.reason));
  }
}

void Engine::On(const RelayedBroadcast& broadcast) {
  // The time is that of the last showing, and ignored repeats do not renew it: an id sent over and
  // over is shown again once 60 s have passed.
  if (broadcast.id == connection_->last_broadcast &&
      now_ - connection_->last_broadcast_at < kBroadcastRepeatSeconds) {
    return;
  }
  connection_->last_broadcast = broadcast.id;
  connection_->last_broadcast_at = now_;
  const std::string text = surroundings_.censor(broadcast.text);
  ShowBroadcast({text, broadcast.kind, now_, static_cast<double>(broadcast.seconds)});
  voice_.Chime();
  QOR_LOG_INFO("VN comms: server broadcast {} ({}): {}", broadcast.id,
               kBroadcastNames[static_cast<int>(broadcast.kind)], qor::BlankControls(text));
}

void Engine::SendText(const OutgoingText& outgoing) {
  // A text that cannot go out is dropped with a notice, not kept for later. Team or squad 0 means
  // there is none to send to.
  if (!connection_->own_id) {
    NoteTextNotSent();
  } else if (outgoing.channel == Channel::kTeam && Team() == 0) {
    Notice("Team chat: your team is not known yet. Try again in a moment.");
  } else if (outgoing.channel == Channel::kSquad && Squad() == 0) {
    Notice("You are not in a squad. Join one from the pause menu's My Squad.");
  } else {
    // Nothing acknowledges a chat text, so it goes twice.
    const uint16_t sequence = chat_sequence_++;
    // Built once, so both copies carry the same sequence and are taken for one text; it is also
    // awaited as one echo.
    const Datagram datagram =
        ChatDatagram(*connection_->own_id, sequence, outgoing.channel, outgoing.text);
    Send(datagram);
    Send(datagram);
    connection_->unechoed_texts.emplace_back(sequence, now_);
  }
}

void Engine::NoteTextNotSent() {
  // The flag belongs to the connection, so the player is told once for each server joined.
  if (std::exchange(connection_->not_available_told, true)) return;
  Notice(kChatNotAvailable);
}

// A name that is not allowed becomes as many stars as it has bytes.
std::string Engine::ShownName(std::string_view name) const {
  return surroundings_.name_allowed(name) ? qor::BlankControls(name)
                                          : std::string(name.size(), '*');
}

}  // namespace varnok::comms
