#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "varnok/online/net/socket.h"

namespace test {

// The bytes of a text such as "00 0A 81".
std::string FromHex(std::string_view hex);

// The player's end of the game's link protocol, which shares no code with the host's. Bytes are
// kept in strings, and its owner carries its datagrams.
class LinkClient {
 public:
  explicit LinkClient(std::string ticket, uint32_t link_id = 5)
      : ticket_(std::move(ticket)), link_id_(link_id) {}

  // What the join needs sent, or sent again, just now.
  std::string JoinDatagram() const;
  void Receive(std::string_view datagram);
  bool joined() const { return gm_messages.size() >= 6; }

  std::string GamePacket(std::string_view data) const;
  // A datagram of one link packet.
  static std::string Packet(uint32_t first_word, uint32_t second_word,
                            std::string_view payload = {});

  // As they were delivered, without the link's flag and trailer.
  std::vector<std::string> gm_messages;
  std::vector<std::string> game_packets;

 private:
  std::string ticket_;
  uint32_t link_id_;
  uint32_t last_delivered_ = 255;
};

// A LinkClient with a socket of its own.
class Player {
 public:
  Player(const varnok::Endpoint& host, std::string ticket)
      : host_(host),
        socket_(*varnok::UdpSocket::Bind({varnok::kLocalHost})),
        link_(std::move(ticket)) {}

  [[nodiscard]] bool Join();
  void Send(std::string_view data) const;
  // Empty when none comes within a generous time.
  std::optional<std::string> Receive();

 private:
  bool ReceiveDatagram(varnok::Deadline deadline);

  varnok::Endpoint host_;
  varnok::UdpSocket socket_;
  LinkClient link_;
};

}  // namespace test
