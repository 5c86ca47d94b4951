#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "varnok/online/hosting/admission.h"
#include "varnok/online/hosting/gm_messages.h"
#include "varnok/online/hosting/link_framing.h"
#include "varnok/online/hosting/note.h"
#include "varnok/online/net/tunnel_socket.h"

namespace varnok::hosting {

// What the peers of one match share.
struct Match {
  struct ExpectedJoin {
    Participant player;
    Time expected_at;
  };

  // The host as the players see it; its name is the match's.
  Participant self;
  uint32_t tunnel_ident = 0;
  Endpoint game_server;
  // Sends from the host's UDP address.
  std::function<void(const Endpoint& player, Bytes datagram)> send;
  // By ticket: the players whom the registry has announced and who have not said hello yet.
  std::map<std::string, ExpectedJoin, std::less<>> expected;
  // For every datagram that goes out, so that relaying allocates nothing.
  qor::BinaryWriter scratch{std::endian::big};
};

// The server's end of one player's link. It keeps the link's messages in order, answers the
// GameManager messages itself, and once the player has shown a ticket relays game packets through a
// socket of its own, so that the game server sees each player as a separate sender.
class Peer {
 public:
  // What its owner has to do with it after a datagram.
  enum class Fate { kKeep, kRelink, kDrop };

  Peer(Match& match, const Endpoint& address, Time now)
      : match_(match), address_(address), created_(now), last_heard_(now) {}

  const Endpoint& address() const { return address_; }
  Time last_heard() const { return last_heard_; }
  // Empty until a hello with a known ticket.
  const std::optional<Participant>& player() const { return player_; }
  bool joined() const { return joined_; }
  // Null until the first game packet.
  const UdpSocket* server_socket() const {
    return server_socket_ ? &server_socket_->socket() : nullptr;
  }

  Fate Receive(Bytes datagram, Time now);
  // A datagram that came to `server_socket` from the game server.
  void FromServer(Bytes datagram);
  void ResendUnacknowledged(Time now);

  template <typename... Args>
  void Note(fmt::format_string<Args...> format, Args&&... args) const {
    hosting::Note("{} {}", FormatAddress(address_),
                  fmt::format(format, std::forward<Args>(args)...));
  }

 private:
  struct Pending {
    uint32_t number;
    Message payload;
    Time last_sent;
  };

  void OnIdentity(const TunnelIdentity& identity);
  void OnPacket(const LinkPacket& packet);
  void OnInit(uint32_t link_id);
  void DeliverInOrder(const LinkPacket& packet);
  void DropAcked(uint32_t acknowledged);
  void Payload(Bytes bytes);
  void OnGameManager(Bytes message);
  void OnHello(Bytes hello);
  void SendJoin();
  void RelayToServer(Bytes packet);

  void SendLinkStart();
  void Gm(Message message);
  void SendReliable(Message payload);
  bool SendPacket(uint32_t number, std::initializer_list<Bytes> payload = {});

  Match& match_;
  const Endpoint address_;
  const Time created_;
  Time last_heard_;
  Fate fate_ = Fate::kKeep;

  bool linked_ = false;
  uint32_t link_id_ = 0;
  bool player_id_seen_ = false;
  bool bound_both_ways_ = false;
  uint32_t next_reliable_ = kFirstReliable;
  uint32_t last_delivered_ = kFirstReliable - 1;
  uint32_t unreliable_sent_ = 0;
  // In the order of their numbers.
  std::deque<Pending> pending_;

  std::optional<Participant> player_;
  bool joined_ = false;
  std::optional<TunnelSocket> server_socket_;
  bool noted_oversize_ = false;
};

}  // namespace varnok::hosting
