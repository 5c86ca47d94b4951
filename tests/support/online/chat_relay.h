#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "varnok/online/net/socket.h"

namespace test {

// A chat relay at the address that the registry lists for a server, written from the chat
// datagrams' tables and sharing no code with the players' side. It welcomes every player that
// says hello, keeps a roster, hands chat lines to the players of their channel and voice to the
// other players, and passes every datagram that is not a chat datagram on to the server behind
// it: from a socket of its own for each player, so that the server still sees each player as a
// sender of its own, and the server's answers come back from the listed address. It runs on a
// thread of its own from its construction to its destruction; its accessors may be called from
// any thread.
class ChatRelay {
 public:
  // Which hellos earn a welcome: all, or only those of players that it does not know yet, the
  // least that a relay must answer.
  enum class Welcomes { kEveryHello, kNewPlayersOnly };
  // What a player has sent with one chat datagram, both copies of a message included.
  struct Chat {
    uint16_t sender;
    uint16_t sequence;
    uint8_t channel;
    std::string text;
  };
  struct Player {
    uint16_t id;
    varnok::Endpoint from;
    std::string name;
    uint8_t team = 0;
    uint8_t squad = 0;
    // The last position that its state or voice gave.
    bool in_world = false;
    float position[3] = {};
    int voice_frames = 0;
  };

  // Port 0 of `listen` takes any free one.
  ChatRelay(const varnok::Endpoint& listen, const varnok::Endpoint& server,
            Welcomes welcomes = Welcomes::kEveryHello);
  ~ChatRelay();

  varnok::Endpoint address() const { return address_; }

  std::vector<Chat> chats() const;
  // The players that have said hello and not yet bye, by id.
  std::map<uint16_t, Player> players() const;
  // How many byes have come from players that it knew.
  int byes() const;
  // Datagrams carried each way between the players and the server.
  int passed_to_server() const;
  int passed_to_players() const;

  // What it has seen and done, a line each, with the seconds since its start: for a failed test
  // to show.
  std::string journal() const;

  // Sent to every player on the relay's next pass.
  void Broadcast(uint16_t id, uint8_t kind, uint8_t seconds, std::string_view text);

  // As a relay that ends beside a server that goes on: until it comes back it drops every chat
  // datagram and still passes the rest on. It comes back as one started again, which knows no
  // player.
  void GoAway();
  void ComeBack();

  // Players that never say bye are forgotten only with the relay; beyond this many, a new
  // sender's chat datagrams are refused and its other datagrams are dropped.
  static constexpr size_t kMostSenders = 64;

 private:
  struct Sender;

  void Run(const std::stop_token& stop);
  void OnDatagram(const varnok::Endpoint& from, std::span<const uint8_t> bytes);
  void OnChatDatagram(const varnok::Endpoint& from, std::span<const uint8_t> bytes);
  void OnHello(const varnok::Endpoint& from, std::span<const uint8_t> body);
  void OnState(Player& player, std::span<const uint8_t> body);
  void OnChat(const Player& player, std::span<const uint8_t> body);
  void OnVoice(Player& player, std::span<const uint8_t> body);
  void OnBye(const Player& player);
  void PassToServer(const varnok::Endpoint& from, std::span<const uint8_t> bytes);
  void PassToPlayer(Sender& sender);
  void SendRoster();
  void SendQueued();
  void Send(const varnok::Endpoint& to, std::span<const uint8_t> bytes) const;
  // The player known at that address, if any.
  Player* PlayerAt(const varnok::Endpoint& from);
  void Note(std::string_view line);

  const varnok::UdpSocket socket_;
  const varnok::Endpoint address_;
  const varnok::Endpoint server_;
  const Welcomes welcomes_;

  // The relay's thread alone touches the senders.
  struct Sender {
    varnok::Endpoint player;
    varnok::UdpSocket towards_server;
    bool answered = false;
  };
  std::vector<Sender> senders_;

  mutable std::mutex mutex_;
  bool away_ = false;
  std::map<uint16_t, Player> players_;
  uint16_t next_id_ = 1;
  std::vector<Chat> chats_;
  int byes_ = 0;
  int passed_to_server_ = 0;
  int passed_to_players_ = 0;
  std::vector<std::vector<uint8_t>> queued_;

  const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  mutable std::mutex journal_mutex_;
  std::string journal_;
  int journal_lines_ = 0;

  std::jthread thread_;
};

}  // namespace test
