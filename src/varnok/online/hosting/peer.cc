/*
 * Runs the link with one client. Receive takes a datagram apart; an INIT sets up the link, a hello
 * then claims a ticket and so gives the peer its player, and the roster acknowledgement completes
 * the join. Once there is a player, game packets pass to the server through the peer's own socket,
 * and FromServer carries the answers back unreliably. GameManager messages go reliably: they are
 * numbered and wait in pending_, to be resent until the client acknowledges them. Outgoing packets
 * are framed in the scratch buffer that the match shares.
 */
#include "varnok/online/hosting/peer.h"

#include <algorithm>

#include "qor/base/text.h"

namespace varnok::hosting {
namespace {

using namespace std::chrono_literals;

constexpr auto kResendAfter = 300ms;
constexpr size_t kMostPending = 1024;
constexpr uint8_t kGameManagerFlag = 1;

std::string Hex(Bytes bytes) {
  constexpr size_t kMostShown = 40;
  return qor::ToUpper(qor::ToHex(bytes.first(std::min(bytes.size(), kMostShown))));
}

}  // namespace

Peer::Fate Peer::Receive(Bytes datagram, Time now) {
  // Must come first: the answers sent while this datagram is handled take it as the current time.
  last_heard_ = now;
  SubMessageReader reader(datagram);
  // Once the fate has changed, the rest of the datagram is left unread; after a relink the fresh
  // peer gets it all.
  for (std::optional<SubMessage> sub; fate_ == Fate::kKeep && (sub = reader.Next());) {
    if (sub->type == SubType::kTunnelIdentity) {
      if (const auto identity = TunnelIdentity::Read(sub->body)) OnIdentity(*identity);
    } else if (sub->type == SubType::kLinkPacket) {
      if (const auto packet = LinkPacket::Read(sub->body)) OnPacket(*packet);
    }
  }
  return fate_;
}

void Peer::OnIdentity(const TunnelIdentity& identity) {
  if (!std::exchange(player_id_seen_, true)) Note("tunnel: client id {:08X}", identity.id);
  // The client has now seen this side's identity, so SendPacket stops adding it.
  if (identity.has_seen_other && !std::exchange(bound_both_ways_, true))
    Note("tunnel bound both ways");
}

void Peer::OnPacket(const LinkPacket& packet) {
  if (packet.number == kInit) return OnInit(packet.word);
  if (packet.number == kInitAck) linked_ = true;
  // Numbers below 128 set up the link and carry its identifier in the word, so they must not reach
  // DropAcked.
  if (packet.number < kFirstUnreliable) return;
  DropAcked(packet.word);
  // Unreliable packets are taken as they come, without order or acknowledgement, and only their
  // newest message counts.
  if (packet.number < kFirstReliable) return Payload(packet.messages.front());
  DeliverInOrder(packet);
}

void Peer::OnInit(uint32_t link_id) {
  // Before the link stands any identifier is accepted; afterwards another one means that the
  // client has started over.
  if (linked_ && link_id != link_id_) {
    fate_ = Fate::kRelink;
    return;
  }
  link_id_ = link_id;
  Note("link INIT {:08X}", link_id);
  // A repeated INIT with the same identifier is answered again, since the first answer may have
  // been lost. The link start goes out only once.
  SendPacket(kInitAck);
  if (!std::exchange(linked_, true)) SendLinkStart();
}

void Peer::DeliverInOrder(const LinkPacket& packet) {
  const uint32_t delivered_before = last_delivered_;
  // Packet 300 with three messages holds 300, 299 and 298. If 298 was the last delivered, index 1
  // gives 299, then index 0 gives 300. If it was 296, the index is 3: message 297 is missing, and
  // nothing is delivered until a packet brings it.
  for (;;) {
    // Wraps past the count for a packet that holds only what has been delivered.
    const uint32_t index = packet.number - (last_delivered_ + 1);
    if (index >= packet.message_count || packet.messages[index].empty()) break;
    ++last_delivered_;
    Payload(packet.messages[index]);
  }
  // An acknowledgement bears the next number without using it up.
  if (last_delivered_ != delivered_before) SendPacket(next_reliable_);
}

// One number acknowledges all up to it: 258 clears 256, 257 and 258. Numbers rise from front to
// back, so the loop can stop at the first that is higher.
void Peer::DropAcked(uint32_t acknowledged) {
  while (!pending_.empty() && pending_.front().number <= acknowledged) pending_.pop_front();
}

void Peer::Payload(Bytes bytes) {
  const std::optional<LinkMessage> message = LinkMessage::Read(bytes);
  if (!message) return;
  if (message->kind == MessageKind::kGamePacket) return RelayToServer(message->content);
  if (message->kind == MessageKind::kGameManager && message->flag == kGameManagerFlag) {
    return OnGameManager(message->content);
  }
  Note("game link kind {} flag {}: {}", static_cast<int>(message->kind), message->flag,
       Hex(message->content));
}

void Peer::OnGameManager(Bytes message) {
  if (message.empty()) return;
  switch (static_cast<GmMessage>(message.front())) {
    case GmMessage::kHello:
      return OnHello(message);
    case GmMessage::kLeft:
      // Only a mark, as this peer is still at work; the Host erases it when Receive returns.
      fate_ = Fate::kDrop;
      return Note("left the game");
    case GmMessage::kRosterAck:
      Note("roster ack");
      // An acknowledgement before a valid hello has no player to announce and is only logged.
      if (player_) SendJoin();
      return;
    default:
      return Note("GameManager message {}: {}", message.front() - kCodeBias, Hex(message));
  }
}

void Peer::OnHello(Bytes hello) {
  const std::optional<std::string_view> ticket = HelloTicket(hello);
  if (!ticket) return;
  const auto expected = match_.expected.find(*ticket);
  // A ticket is a credential and stays out of the log.
  if (expected == match_.expected.end())
    return Note("hello with unknown ticket of {} bytes", ticket->size());
  // The player is moved out before the entry goes, and with the entry gone the ticket works once.
  // A later hello with another ticket replaces the player, who then counts as joined only after a
  // new roster acknowledgement.
  player_ = std::move(expected->second.player);
  joined_ = false;
  match_.expected.erase(expected);
  Note("hello from {} (PID {})", player_->name, player_->pid);
  for (Message& answer : HelloAnswers(match_.self, *player_)) Gm(std::move(answer));
}

void Peer::SendJoin() {
  for (Message& answer : RosterAnswers(match_.self, *player_)) Gm(std::move(answer));
  joined_ = true;
  Note("joined: game packets now go to the server");
}

void Peer::RelayToServer(Bytes packet) {
  if (!player_) return;
  // Opened at the first game packet and then kept. If that fails, the packet is lost and the next
  // one tries again.
  if (!server_socket_) server_socket_ = TunnelSocket::Bind(match_.game_server.address);
  if (!server_socket_) return Note("no socket to the game server");
  match_.scratch.Clear();
  // A packet came out of a body of at most 4095 bytes, so its size fits 16 bits.
  match_.scratch.U16(packet.size());
  match_.scratch.Bytes(packet);
  server_socket_->socket().Send(match_.game_server, match_.scratch.bytes());
}

void Peer::FromServer(Bytes datagram) {
  if (datagram.size() < sizeof(uint16_t)) return;
  Bytes data = datagram.subspan(sizeof(uint16_t));
  // The length in front may claim more than arrived, so it is cut to the data; bytes beyond it are
  // left off.
  data = data.first(std::min<size_t>(qor::LoadBE<uint16_t>(datagram.data()), data.size()));
  constexpr uint8_t kFlag[] = {0}, kTrailer[] = {static_cast<uint8_t>(MessageKind::kGamePacket)};
  // Runs through 128 to 255 and starts again: count 127 gives 255 and count 128 gives 128, so it
  // never reaches the reliable numbers.
  const uint32_t number = kFirstUnreliable + unreliable_sent_ % (kFirstReliable - kFirstUnreliable);
  // Flag and trailer take two bytes of the payload, which leaves 4085 for the data.
  if (SendPacket(number, {kFlag, data, kTrailer})) {
    ++unreliable_sent_;
  } else if (!std::exchange(noted_oversize_, true)) {
    Note("game data of {} bytes does not fit a link packet: dropped", data.size());
  }
}

void Peer::SendLinkStart() {
  const uint32_t age_ms = (last_heard_ - created_) / 1ms;
  qor::BinaryWriter message(std::endian::big);
  // These ten bytes are the stamp that kStamped announces; the message has neither flag nor
  // content.
  message.U32(age_ms);
  message.U32(age_ms);
  message.U16(0);
  message.U8(static_cast<uint8_t>(MessageKind::kLinkStart) | kStamped);
  SendReliable(message.Take());
}

void Peer::Gm(Message message) {
  message.insert(message.begin(), kGameManagerFlag);
  message.push_back(static_cast<uint8_t>(MessageKind::kGameManager));
  SendReliable(std::move(message));
}

void Peer::SendReliable(Message payload) {
  if (pending_.size() >= kMostPending) {
    // The exchange lets the note appear once, however many messages find the queue full.
    if (std::exchange(fate_, Fate::kDrop) != Fate::kDrop) Note("acknowledges nothing, dropped");
    return;
  }
  // Every reliable message answers the datagram that is being received.
  const Pending& sent =
      pending_.emplace_back(Pending{next_reliable_++, std::move(payload), last_heard_});
  // The payload stays in pending_, as a resend needs it again.
  SendPacket(sent.number, {sent.payload});
}

void Peer::ResendUnacknowledged(Time now) {
  for (Pending& message : pending_) {
    if (now - message.last_sent < kResendAfter) continue;
    message.last_sent = now;
    // Goes out under its old number but with the current acknowledgement, which SendPacket fills
    // in.
    SendPacket(message.number, {message.payload});
  }
}

bool Peer::SendPacket(uint32_t number, std::initializer_list<Bytes> payload) {
  std::optional<TunnelIdentity> identity;
  // Goes along until the client reports having seen it, and tells the client whether its own has
  // arrived.
  if (!bound_both_ways_) identity = {match_.tunnel_ident, player_id_seen_};
  const uint32_t word = number < kFirstUnreliable ? link_id_ : last_delivered_;
  // Framing overwrites the shared scratch buffer, so a payload must lie elsewhere. False means
  // only that it was too long, not that sending failed.
  if (!FrameDatagram(identity, number, word, payload, match_.scratch)) return false;
  match_.send(address_, match_.scratch.bytes());
  return true;
}

}  // namespace varnok::hosting
