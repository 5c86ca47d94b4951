/*
 * Shares one UDP port between a chat service and a path to a server: datagrams that begin with the
 * magic are handled here, the others are carried to the server and its answers back. One thread
 * does this in Run, waiting on the listening socket and on one socket per sender towards the
 * server, then sending queued broadcasts. The player table, counters and queue are shared with the
 * callers' threads under mutex_, and the journal has its own mutex. A sender must say hello before
 * its other chat datagrams count, and those must carry the id from its welcome.
 */
#include "tests/support/online/chat_relay.h"

#include <poll.h>

#include <algorithm>
#include <string>

#include "qor/base/binary_reader.h"
#include "qor/base/binary_writer.h"
#include "qor/base/text.h"
#include "qor/logging/log.h"

namespace test {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kMagic = "VNRXCOMM";

enum Kind : uint8_t {
  kHello = 1,
  kWelcome = 2,
  kState = 3,
  kChatLine = 4,
  kChat = 5,
  kRoster = 6,
  kVoiceOut = 7,
  kVoiceIn = 8,
  kBye = 9,
  kRefused = 10,
  kBroadcast = 11,
};
constexpr uint8_t kUnknownPlayer = 3;
// Bounds the reads from one socket in a pass, so that a flood on it does not keep Run from the
// other sockets, the broadcasts or a stop.
constexpr size_t kMostReadsAPass = 64;
// Enough for a long journey; a flood is cut short.
constexpr int kMostJournalLines = 4000;

// Writes the magic, the kind and then the fields in the order of the calls, numbers big-endian:
// U16(5) adds 00 05.
class Datagram {
 public:
  explicit Datagram(Kind kind) {
    writer_.Text(kMagic);
    writer_.U8(kind);
  }
  Datagram& U8(uint8_t value) { return writer_.U8(value), *this; }
  Datagram& U16(uint16_t value) { return writer_.U16(value), *this; }
  Datagram& F32(float value) { return writer_.F32(value), *this; }
  Datagram& Bytes(std::span<const uint8_t> bytes) { return writer_.Bytes(bytes), *this; }
  Datagram& Text8(std::string_view text) {
    // The length goes out as one byte, so 300 bytes are cut to 255; uncut, the length byte would
    // be 44 and the reader would lose its place.
    text = text.substr(0, 255);
    writer_.U8(text.size());
    writer_.Text(text);
    return *this;
  }
  std::vector<uint8_t> Take() { return writer_.Take(); }
  std::span<const uint8_t> bytes() const { return writer_.bytes(); }

 private:
  qor::BinaryWriter writer_{std::endian::big};
};

std::string_view Text8(qor::BinaryReader& reader) { return reader.Text(reader.U8()); }

bool IsChatDatagram(std::span<const uint8_t> bytes) {
  // More than the magic's 8 bytes are asked for, so that OnChatDatagram may read the kind at index
  // 8 unchecked.
  return bytes.size() > kMagic.size() && qor::AsText(bytes).starts_with(kMagic);
}

// Whom a line on that channel reaches: a team line the sender's side, a squad line its squad.
bool Hears(const ChatRelay::Player& listener, const ChatRelay::Player& sender, uint8_t channel) {
  if (channel == 0) return true;
  // Team 0 matches nobody: a team line from such a sender has no listeners, while one from team 1
  // reaches all of team 1, the sender included.
  const bool same_team = sender.team != 0 && listener.team == sender.team;
  if (channel == 1) return same_team;
  return same_team && sender.squad != 0 && listener.squad == sender.squad;
}

}  // namespace

// Members are initialised in the order of their declaration: socket_ before address_, which reads
// from it the port that was really bound, and thread_ last, so that Run finds the rest ready.
ChatRelay::ChatRelay(const varnok::Endpoint& listen, const varnok::Endpoint& server,
                     Welcomes welcomes)
    : socket_([&] {
        auto socket = varnok::UdpSocket::Bind(listen);
        if (!socket) qor::FatalError("the chat relay cannot listen on " + FormatAddress(listen));
        return std::move(*socket);
      }()),
      address_(socket_.local()),
      server_(server),
      welcomes_(welcomes),
      thread_([this](const std::stop_token& stop) { Run(stop); }) {}

// thread_ is declared last and so goes first: its destructor requests the stop and waits for Run
// to return while the sockets and mutexes still exist.
ChatRelay::~ChatRelay() = default;

std::vector<ChatRelay::Chat> ChatRelay::chats() const {
  const std::lock_guard lock(mutex_);
  return chats_;
}

std::map<uint16_t, ChatRelay::Player> ChatRelay::players() const {
  const std::lock_guard lock(mutex_);
  return players_;
}

std::string ChatRelay::journal() const {
  const std::lock_guard lock(journal_mutex_);
  return journal_;
}

int ChatRelay::byes() const {
  const std::lock_guard lock(mutex_);
  return byes_;
}

int ChatRelay::passed_to_server() const {
  const std::lock_guard lock(mutex_);
  return passed_to_server_;
}

int ChatRelay::passed_to_players() const {
  const std::lock_guard lock(mutex_);
  return passed_to_players_;
}

// Only queues the datagram. It goes to the players known when SendQueued runs, who may differ from
// those known at this call.
void ChatRelay::Broadcast(uint16_t id, uint8_t kind, uint8_t seconds, std::string_view text) {
  const std::lock_guard lock(mutex_);
  queued_.push_back(Datagram(kBroadcast).U16(id).U8(kind).U8(seconds).Text8(text).Take());
}

void ChatRelay::GoAway() {
  {
    const std::lock_guard lock(mutex_);
    away_ = true;
    // next_id_ stays as it is, so a player that says hello again after the return gets a new id,
    // not its old one.
    players_.clear();
    queued_.clear();
  }
  Note("gone away");
}

void ChatRelay::ComeBack() {
  {
    const std::lock_guard lock(mutex_);
    away_ = false;
  }
  Note("back, knowing no player");
}

void ChatRelay::Run(const std::stop_token& stop) {
  uint8_t buffer[65536];
  std::vector<pollfd> waits;
  while (!stop.stop_requested()) {
    // Rebuilt on each pass, since PassToServer may have added senders. Entry 0 is the listening
    // socket, and entry i belongs to senders_[i - 1]; senders are appended and never removed, so
    // the indices hold through the pass.
    waits.assign(1, {.fd = socket_.fd(), .events = POLLIN});
    for (const Sender& sender : senders_) {
      waits.push_back({.fd = sender.towards_server.fd(), .events = POLLIN});
    }
    // A short wait, so that a stop and a queued broadcast are seen soon.
    poll(waits.data(), waits.size(), 10);
    for (size_t i = 0; i < kMostReadsAPass; ++i) {
      const auto datagram = socket_.Receive(buffer);
      if (!datagram) break;
      OnDatagram(datagram->from, datagram->bytes);
    }
    // New senders have no entry of their own in this pass's waits.
    for (size_t i = 1; i < waits.size(); ++i) {
      if (waits[i].revents & POLLIN) PassToPlayer(senders_[i - 1]);
    }
    SendQueued();
  }
}

void ChatRelay::OnDatagram(const varnok::Endpoint& from, std::span<const uint8_t> bytes) {
  // Tested before away_, because the server's traffic has to pass even while the relay is away.
  if (!IsChatDatagram(bytes)) return PassToServer(from, bytes);
  {
    const std::lock_guard lock(mutex_);
    if (away_) return;
  }
  OnChatDatagram(from, bytes);
}

void ChatRelay::OnChatDatagram(const varnok::Endpoint& from, std::span<const uint8_t> bytes) {
  const uint8_t kind = bytes[kMagic.size()];
  const std::span<const uint8_t> body = bytes.subspan(kMagic.size() + 1);
  if (kind == kHello) return OnHello(from, body);
  if (kind != kState && kind != kChat && kind != kVoiceOut && kind != kBye) return;

  std::unique_lock lock(mutex_);
  Player* player = PlayerAt(from);
  // A relay that has forgotten a player tells it so, and it says hello again.
  if (!player) {
    lock.unlock();
    Note(fmt::format("datagram of kind {} from {}, which is no player", kind, FormatAddress(from)));
    // A bye from a stranger gets no answer, as a refusal would make the leaving player say hello
    // again.
    if (kind != kBye) Send(from, Datagram(kRefused).U8(kUnknownPlayer).Text8("who?").bytes());
    return;
  }
  // Every kind of the players begins with their own id.
  qor::BinaryReader reader(body, std::endian::big);
  // A failed read means a body under two bytes, so passing this check also makes subspan(2) valid.
  if (reader.U16() != player->id || !reader.ok()) return;
  const std::span<const uint8_t> rest = body.subspan(2);
  // State and voice change the player in place and so run under the lock; neither may take mutex_
  // itself.
  if (kind == kState) return OnState(*player, rest);
  if (kind == kVoiceOut) return OnVoice(*player, rest);
  // Chat and bye take mutex_ themselves, so they get a copy and the lock is released first. OnBye
  // also needs the copy because it erases the table's entry and then still uses the name.
  const Player sender = *player;
  lock.unlock();
  if (kind == kChat) return OnChat(sender, rest);
  OnBye(sender);
}

void ChatRelay::OnHello(const varnok::Endpoint& from, std::span<const uint8_t> body) {
  qor::BinaryReader reader(body, std::endian::big);
  reader.U8();
  const uint8_t team = reader.U8();
  const uint8_t squad = reader.U8();
  const std::string_view name = Text8(reader);
  if (!reader.ok()) return;
  uint16_t id;
  bool known;
  bool answered;
  {
    const std::lock_guard lock(mutex_);
    Player* player = PlayerAt(from);
    known = player != nullptr;
    if (!player && players_.size() >= kMostSenders) return;
    if (!player) {
      player = &players_[next_id_];
      player->id = next_id_++;
      player->from = from;
    }
    // With kNewPlayersOnly a repeated hello leaves the name, team and squad alone too, besides
    // earning no welcome.
    answered = !known || welcomes_ == Welcomes::kEveryHello;
    if (answered) {
      player->name = name;
      player->team = team;
      player->squad = squad;
    }
    id = player->id;
  }
  if (!answered) {
    return Note(
        fmt::format("hello again from {} (id {}), left unanswered", FormatAddress(from), id));
  }
  Note(fmt::format("hello from {} as {} (team {}, squad {}): id {}{}", FormatAddress(from), name,
                   team, squad, id, known ? ", again" : ""));
  // A repeated hello is welcomed again, with the same id.
  Send(from, Datagram(kWelcome).U16(id).bytes());
  SendRoster();
}

void ChatRelay::OnState(Player& player, std::span<const uint8_t> body) {
  qor::BinaryReader reader(body, std::endian::big);
  const uint8_t team = reader.U8();
  const uint8_t squad = reader.U8();
  const bool in_world = reader.U8() != 0;
  const float position[3] = {reader.F32(), reader.F32(), reader.F32()};
  // All fields are read before any is stored, so a datagram cut short changes nothing.
  if (!reader.ok()) return;
  player.team = team;
  player.squad = squad;
  player.in_world = in_world;
  std::copy(std::begin(position), std::end(position), player.position);
}

void ChatRelay::OnChat(const Player& sender, std::span<const uint8_t> body) {
  qor::BinaryReader reader(body, std::endian::big);
  const uint16_t sequence = reader.U16();
  const uint8_t channel = reader.U8();
  const std::string text(Text8(reader));
  if (!reader.ok() || channel > 2) return;
  const std::vector<uint8_t> line = Datagram(kChatLine)
                                        .U16(sender.id)
                                        .U16(sequence)
                                        .U8(channel)
                                        .U8(0)
                                        .Text8(sender.name)
                                        .Text8(text)
                                        .Take();
  // Addresses are gathered under the lock and used after it, so no socket call or Note happens
  // here while mutex_ is held.
  std::vector<varnok::Endpoint> listeners;
  {
    const std::lock_guard lock(mutex_);
    chats_.push_back({sender.id, sequence, channel, text});
    for (const auto& [id, listener] : players_) {
      if (Hears(listener, sender, channel)) listeners.push_back(listener.from);
    }
  }
  Note(fmt::format("chat from {}, number {}, channel {}, to {} players: {}", sender.id, sequence,
                   channel, listeners.size(), text));
  // Each copy goes on as it came, so that the players' own check drops the second.
  for (const varnok::Endpoint& to : listeners) Send(to, line);
}

void ChatRelay::OnVoice(Player& talker, std::span<const uint8_t> body) {
  qor::BinaryReader reader(body, std::endian::big);
  const uint16_t sequence = reader.U16();
  const float position[3] = {reader.F32(), reader.F32(), reader.F32()};
  const uint8_t codec = reader.U8();
  const std::span<const uint8_t> block = reader.Bytes(reader.U16());
  if (!reader.ok()) return;
  std::copy(std::begin(position), std::end(position), talker.position);
  ++talker.voice_frames;
  const std::vector<uint8_t> voice = Datagram(kVoiceIn)
                                         .U16(talker.id)
                                         .U16(sequence)
                                         .F32(position[0])
                                         .F32(position[1])
                                         .F32(position[2])
                                         .U8(codec)
                                         .U16(block.size())
                                         .Bytes(block)
                                         .Take();
  // Called under the lock, which sending does not need but does not mind either.
  for (const auto& [id, listener] : players_) {
    if (id != talker.id) Send(listener.from, voice);
  }
}

void ChatRelay::OnBye(const Player& player) {
  {
    const std::lock_guard lock(mutex_);
    players_.erase(player.id);
    ++byes_;
  }
  Note(fmt::format("bye from {} ({})", player.id, player.name));
  SendRoster();
}

void ChatRelay::PassToServer(const varnok::Endpoint& from, std::span<const uint8_t> bytes) {
  // The server tells players apart by the socket their datagrams come from, so each sender address
  // gets one and keeps it.
  auto sender = std::ranges::find(senders_, from, &Sender::player);
  if (sender == senders_.end()) {
    if (senders_.size() >= kMostSenders) return;
    auto socket = varnok::UdpSocket::Bind({address_.address});
    if (!socket) return Note("no socket towards the server for " + FormatAddress(from));
    sender = senders_.insert(senders_.end(), {from, std::move(*socket)});
    Note(fmt::format("{} speaks to the server from {}", FormatAddress(from),
                     FormatAddress(sender->towards_server.local())));
  }
  {
    const std::lock_guard lock(mutex_);
    ++passed_to_server_;
  }
  sender->towards_server.Send(server_, bytes);
}

void ChatRelay::PassToPlayer(Sender& sender) {
  uint8_t buffer[65536];
  for (size_t i = 0; i < kMostReadsAPass; ++i) {
    const auto datagram = sender.towards_server.Receive(buffer);
    if (!datagram) return;
    // Only the server speaks through a player's socket.
    if (datagram->from != server_) continue;
    if (!std::exchange(sender.answered, true)) {
      Note("the server answers " + FormatAddress(sender.player));
    }
    {
      const std::lock_guard lock(mutex_);
      ++passed_to_players_;
    }
    Send(sender.player, datagram->bytes);
  }
}

void ChatRelay::SendRoster() {
  std::vector<uint8_t> roster;
  std::vector<varnok::Endpoint> players;
  {
    const std::lock_guard lock(mutex_);
    Datagram datagram(kRoster);
    // The count must match the entries that follow; kMostSenders keeps the table at 64 at most, so
    // the cap of 255 is not reached.
    datagram.U8(std::min<size_t>(players_.size(), 255));
    for (const auto& [id, player] : players_) {
      datagram.U16(id).U8(player.team).U8(0).Text8(player.name);
      players.push_back(player.from);
    }
    roster = datagram.Take();
  }
  for (const varnok::Endpoint& to : players) Send(to, roster);
  Note(fmt::format("roster to {} players", players.size()));
}

void ChatRelay::SendQueued() {
  std::vector<std::vector<uint8_t>> queued;
  std::vector<varnok::Endpoint> players;
  {
    const std::lock_guard lock(mutex_);
    // Swapping empties the queue in one step, so a broadcast queued during the sending waits for
    // the next pass. With no players known, the queued ones are dropped.
    queued.swap(queued_);
    for (const auto& [id, player] : players_) players.push_back(player.from);
  }
  for (const std::vector<uint8_t>& datagram : queued) {
    for (const varnok::Endpoint& to : players) Send(to, datagram);
  }
  if (!queued.empty()) Note(fmt::format("broadcast to {} players", players.size()));
}

void ChatRelay::Send(const varnok::Endpoint& to, std::span<const uint8_t> bytes) const {
  socket_.Send(to, bytes);
}

void ChatRelay::Note(std::string_view line) {
  const std::lock_guard lock(journal_mutex_);
  // Lines past the limit are counted but not kept, so the journal shows the beginning of a flood.
  if (++journal_lines_ > kMostJournalLines) return;
  const std::chrono::duration<double> since = std::chrono::steady_clock::now() - start_;
  journal_ += fmt::format("{:8.3f} {}\n", since.count(), line);
}

// The caller must hold mutex_ for as long as it uses the pointer, which points into players_.
ChatRelay::Player* ChatRelay::PlayerAt(const varnok::Endpoint& from) {
  for (auto& [id, player] : players_) {
    if (player.from == from) return &player;
  }
  return nullptr;
}

}  // namespace test
