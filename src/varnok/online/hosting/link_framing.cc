/*
 * Takes link datagrams apart and builds them. After a two-byte length come the headers, then their
 * bodies in the same order; a header holds a 12-bit body length above a 4-bit type.
 * SubMessageReader pairs headers with bodies, LinkPacket::Read splits a packet's body into
 * messages, and LinkMessage::Read strips a message's flag, stamp and trailer. Lengths that claim
 * more than the input holds are cut, while fixed fields that are missing give an empty result.
 */
#include "varnok/online/hosting/link_framing.h"

#include <algorithm>
#include <bit>
#include <string>

#include "qor/base/binary_reader.h"

namespace varnok::hosting {
namespace {

constexpr size_t kLengthSize = 2;
constexpr size_t kHeaderSize = 2;
constexpr size_t kIdentitySize = 6;
constexpr size_t kPacketWordsSize = 8;
// The most that a header's 12 length bits can hold.
constexpr size_t kLongestBody = 4095;
constexpr unsigned kTypeBits = 4;
constexpr unsigned kNumberBits = 28;
constexpr uint8_t kKindMask = 0x3F;

// A link packet of 20 bytes gives 20 << 4 | 1, which is 0x0141.
uint16_t Header(SubType type, size_t length) {
  return length << kTypeBits | static_cast<uint8_t>(type);
}

// Each takes as many bytes off as there are.
Bytes TakeFront(Bytes& bytes, size_t count) {
  const Bytes taken = bytes.first(std::min(count, bytes.size()));
  bytes = bytes.subspan(taken.size());
  return taken;
}

Bytes TakeBack(Bytes& bytes, size_t count) {
  const Bytes taken = bytes.last(std::min(count, bytes.size()));
  bytes = bytes.first(bytes.size() - taken.size());
  return taken;
}

}  // namespace

SubMessageReader::SubMessageReader(Bytes datagram) : bodies_(datagram) {
  TakeFront(bodies_, kLengthSize);
  // Nothing counts the headers: they end where their bodies fill the rest of the datagram.
  size_t headers_size = 0, bodies_size = 0;
  // With 30 bytes after the length and headers for 6 and 20 bytes, the first makes 2 + 6 = 8, so
  // another follows; the second makes 4 + 26 = 30 and ends the search.
  while (headers_size + kHeaderSize <= bodies_.size() &&
         headers_size + bodies_size < bodies_.size()) {
    bodies_size += qor::LoadBE<uint16_t>(&bodies_[headers_size]) >> kTypeBits;
    headers_size += kHeaderSize;
  }
  headers_ = TakeFront(bodies_, headers_size);
}

std::optional<SubMessage> SubMessageReader::Next() {
  if (headers_.empty()) return std::nullopt;
  // The constructor took whole headers only, so two bytes are there to load.
  const uint16_t header = qor::LoadBE<uint16_t>(TakeFront(headers_, kHeaderSize).data());
  return SubMessage{static_cast<SubType>(qor::Bits(header, 0, kTypeBits)),
                    TakeFront(bodies_, header >> kTypeBits)};
}

std::optional<TunnelIdentity> TunnelIdentity::Read(Bytes body) {
  qor::BinaryReader reader(body, std::endian::big);
  reader.Skip(1);
  // Braces evaluate from left to right, so the identifier is read before the flag.
  const TunnelIdentity identity{reader.U32(), reader.U8() != 0};
  return reader.ok() ? std::optional(identity) : std::nullopt;
}

uint32_t TunnelIdent(uint32_t uid) {
  uint32_t ident = 0;
  // Works on the decimal digits as characters: uid 12 gives 0x31, which rotates to 0x620 and
  // becomes 0x612 with '2'.
  for (const char digit : std::to_string(uid)) ident = std::rotl(ident, 5) ^ digit;
  return ident;
}

std::optional<LinkPacket> LinkPacket::Read(Bytes body) {
  qor::BinaryReader reader(body, std::endian::big);
  const uint32_t first_word = reader.U32();
  LinkPacket packet{.number = qor::Bits(first_word, 0, kNumberBits), .word = reader.U32()};
  if (!reader.ok()) return std::nullopt;

  // Each extra message is followed by its length, so they come off from the back.
  Bytes payload = reader.Bytes(reader.remaining());
  // Four bits count at most 15 extras, so with the front message the array's 16 places suffice.
  // For A, B, length of B and a count of 1, B comes off first and A remains.
  for (uint32_t extra = first_word >> kNumberBits; extra > 0 && !payload.empty(); --extra) {
    const uint8_t length = TakeBack(payload, 1).front();
    packet.messages[packet.message_count++] = TakeBack(payload, length);
  }
  packet.messages[packet.message_count++] = payload;
  // They were collected from the back; the newest must be at index 0 for the numbering by index to
  // hold.
  std::reverse(packet.messages.begin(), packet.messages.begin() + packet.message_count);
  return packet;
}

std::optional<LinkMessage> LinkMessage::Read(Bytes message) {
  if (message.empty()) return std::nullopt;
  const uint8_t trailer = TakeBack(message, 1).front();
  if (trailer & kStamped) TakeBack(message, kStampSize);
  // The stamp may have taken the last bytes, and the flag needs one more.
  if (message.empty()) return std::nullopt;
  return LinkMessage{static_cast<MessageKind>(trailer & kKindMask), message.front(),
                     message.subspan(1)};
}

bool FrameDatagram(const std::optional<TunnelIdentity>& identity, uint32_t number, uint32_t word,
                   std::initializer_list<Bytes> payload, qor::BinaryWriter& out) {
  size_t packet_size = kPacketWordsSize;
  for (const Bytes piece : payload) packet_size += piece.size();
  // Leaves 4087 bytes for the payload. The check stands before Clear, so a refusal leaves `out` as
  // it was.
  if (packet_size > kLongestBody) return false;

  out.Clear();
  // Does not count its own two bytes: with an identity and no payload it is 8 + 2 + 8 = 18.
  out.U16((identity ? kHeaderSize + kIdentitySize : 0) + kHeaderSize + packet_size);
  if (identity) out.U16(Header(SubType::kTunnelIdentity, kIdentitySize));
  out.U16(Header(SubType::kLinkPacket, packet_size));
  if (identity) {
    out.U8(0);
    out.U32(identity->id);
    out.U8(identity->has_seen_other);
  }
  // The top four bits would be read as a count of extra messages, so the number must stay below 1
  // << 28.
  out.U32(number);
  out.U32(word);
  // The pieces are read after `out` was cleared, so none may point into it.
  for (const Bytes piece : payload) out.Bytes(piece);
  return true;
}

}  // namespace varnok::hosting
