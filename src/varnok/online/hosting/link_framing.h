// The framing of the game's link protocol. A datagram holds sub-messages; one that is a link packet
// holds messages. All numbers are big-endian. Reading allocates nothing and points into the input.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>

#include "qor/base/binary_writer.h"

namespace varnok::hosting {

using Bytes = std::span<const uint8_t>;

enum class SubType : uint8_t { kLinkPacket = 1, kTunnelIdentity = 7 };

struct SubMessage {
  SubType type;
  // Cut to what the datagram holds.
  Bytes body;
};

class SubMessageReader {
 public:
  explicit SubMessageReader(Bytes datagram);

  std::optional<SubMessage> Next();

 private:
  Bytes headers_;
  Bytes bodies_;
};

struct TunnelIdentity {
  static std::optional<TunnelIdentity> Read(Bytes body);

  uint32_t id = 0;
  bool has_seen_other = false;
};

// The server's tunnel identifier for the uid that the registry gave it.
uint32_t TunnelIdent(uint32_t uid);

// Packet numbers.
inline constexpr uint32_t kInit = 1;
inline constexpr uint32_t kInitAck = 2;
inline constexpr uint32_t kFirstUnreliable = 128;
inline constexpr uint32_t kFirstReliable = 256;

struct LinkPacket {
  static std::optional<LinkPacket> Read(Bytes body);

  uint32_t number = 0;
  // The link's identifier below kFirstUnreliable, else the sender's acknowledgement.
  uint32_t word = 0;
  // Message i has the packet's number minus i: a sender repeats older ones behind the newest.
  std::array<Bytes, 16> messages;
  uint32_t message_count = 0;
};

enum class MessageKind : uint8_t { kLinkStart = 0, kGameManager = 6, kGamePacket = 7 };

// Set in a message's last byte, beside its kind, when a time stamp stands before it.
inline constexpr uint8_t kStamped = 0x40;
inline constexpr size_t kStampSize = 10;

struct LinkMessage {
  // Empty for a message without content.
  static std::optional<LinkMessage> Read(Bytes message);

  MessageKind kind;
  // 1 for a GameManager message, 0 for a game packet.
  uint8_t flag;
  Bytes content;
};

// Replaces `out` with the datagram of one link packet, whose payload is the pieces one after
// another, behind the identity if there is one. False when the payload is too long for a header.
bool FrameDatagram(const std::optional<TunnelIdentity>& identity, uint32_t number, uint32_t word,
                   std::initializer_list<Bytes> payload, qor::BinaryWriter& out);

}  // namespace varnok::hosting
