/*
 * Speaks the player's side of the link: a LinkClient builds and reads datagrams as plain strings,
 * and a Player carries them over a socket. What JoinDatagram sends depends on how far Receive has
 * come, since both work on last_delivered_ and gm_messages, and packets after the first carry the
 * last number delivered as their acknowledgement. Join repeats that exchange until six gm_messages
 * are in or the wait ends.
 */
#include "tests/support/online/link_client.h"

#include "qor/base/text.h"
#include "tests/support/wait.h"

namespace test {
namespace {

using namespace std::chrono_literals;

std::string BigEndian(uint32_t value, int size) {
  std::string bytes;
  while (size-- > 0) bytes += static_cast<char>(value >> (8 * size));
  return bytes;
}

uint32_t Number(std::string_view bytes) {
  uint32_t value = 0;
  for (const uint8_t byte : bytes) value = value << 8 | byte;
  return value;
}

}  // namespace

std::string FromHex(std::string_view hex) {
  const std::string digits = qor::ReplaceAll(hex, " ", "");
  std::string bytes;
  for (size_t i = 0; i < digits.size(); i += 2)
    bytes += qor::ParseInteger<uint8_t>(digits.substr(i, 2), 16).value();
  return bytes;
}

std::string LinkClient::Packet(uint32_t first_word, uint32_t second_word,
                               std::string_view payload) {
  const std::string body =
      BigEndian(first_word, 4) + BigEndian(second_word, 4) + std::string(payload);
  // An empty payload gives a body of 8 bytes, so the header is 00 0A 00 81. A body over 4095 bytes
  // no longer fits the second field.
  return BigEndian(body.size() + 2, 2) + BigEndian(body.size() << 4 | 1, 2) + body;
}

std::string LinkClient::JoinDatagram() const {
  if (last_delivered_ == 255) return Packet(1, link_id_);
  if (gm_messages.size() >= 2) return Packet(257, last_delivered_, "\x01\x84\x06");
  return Packet(
      256, last_delivered_,
      FromHex("01 80 00 00") + BigEndian(ticket_.size() ^ 0x80000000, 4) + ticket_ + "\x06");
}

std::string LinkClient::GamePacket(std::string_view data) const {
  return Packet(128, last_delivered_, '\0' + std::string(data) + '\x07');
}

void LinkClient::Receive(std::string_view datagram) {
  // The host sends one link packet, behind its identity for as long as nobody confirms that.
  const bool has_identity = Number(datagram.substr(2, 2)) == 0x67;
  const std::string_view packet = datagram.substr(has_identity ? 12 : 4);
  const uint32_t number = Number(packet.substr(0, 4));
  if (packet.size() < 10) return;
  // Two 4-byte words, a flag and a trailer surround the content, so a packet of 12 bytes holds 2.
  const std::string content(packet.substr(9, packet.size() - 10));
  if (number < 256) return game_packets.push_back(content);
  // Numbers from 256 up are taken strictly in turn: after 256, a repeated 256 or an early 258 is
  // dropped, and the unchanged last_delivered_ shows the host what is still due.
  if (number != last_delivered_ + 1) return;
  ++last_delivered_;
  if (packet.back() == 6) gm_messages.push_back(content);
}

bool Player::ReceiveDatagram(varnok::Deadline deadline) {
  uint8_t buffer[8192];
  const auto datagram = socket_.Receive(buffer, deadline);
  if (datagram) link_.Receive(qor::AsText(datagram->bytes));
  return datagram.has_value();
}

bool Player::Join() {
  const bool joined = WaitUntil([&] {
    socket_.Send(host_, qor::AsBytes(link_.JoinDatagram()));
    while (ReceiveDatagram(varnok::DeadlineIn(20ms))) continue;
    return link_.joined();
  });
  // Acknowledges the last messages.
  socket_.Send(host_, qor::AsBytes(link_.JoinDatagram()));
  return joined;
}

void Player::Send(std::string_view data) const {
  socket_.Send(host_, qor::AsBytes(link_.GamePacket(data)));
}

std::optional<std::string> Player::Receive() {
  // The deadline is set once for the whole wait, so datagrams without a game packet do not extend
  // it.
  for (const varnok::Deadline deadline = varnok::DeadlineIn(60s); link_.game_packets.empty();) {
    if (!ReceiveDatagram(deadline)) return std::nullopt;
  }
  const std::string data = link_.game_packets.front();
  link_.game_packets.erase(link_.game_packets.begin());
  return data;
}

}  // namespace test
