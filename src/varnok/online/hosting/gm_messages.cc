/*
 * Builds the messages that answer a player's hello and roster acknowledgement, and reads the
 * ticket out of a hello. MessageWriter starts with the code byte and appends fields in the order
 * of the chained calls, which is their order on the wire. The results are bare messages: Peer::Gm
 * puts the flag before them and the kind behind them. The console addresses inside the player
 * blobs come from an IPv4 address or from the registry's Base64.
 */
#include "varnok/online/hosting/gm_messages.h"

#include <algorithm>

#include "qor/base/binary_reader.h"
#include "qor/base/binary_writer.h"

namespace varnok::hosting {
namespace {

// XOR flips the top bit, so 5 goes out as 80 00 00 05; the same XOR turns it back on reading.
constexpr uint32_t kNumberBias = 0x80000000;

// What the game reads in these fields and in the fixed bytes below is not known; it expects them
// so.
struct BlobValues {
  uint32_t flag;
  uint16_t c;
  // Goes out widened to 64 bits, unlike c, so 2950 is written as six zero bytes and 0B 86.
  uint16_t d;
};
constexpr BlobValues kOfHost{0, 6001, 2950};
constexpr BlobValues kOfNewPlayer{1, 1000, 3459};
constexpr BlobValues kOfJoiningPlayer{1, 1000, 3461};

constexpr uint8_t kMatchSettings[] = {0x80, 0x00, 0x81, 0x81, 0x81, 0x00, 0x00, 0x00, 0x00, 0x01,
                                      0x00, 0x80, 0x01, 0x00, 0x10, 0x01, 0x00, 0x00, 0x00, 0x00,
                                      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x01};
constexpr uint8_t kTail[] = {0x80, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00,
                             0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x80, 0x00,
                             0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

class MessageWriter {
 public:
  explicit MessageWriter(GmMessage code) { out_.Write(code); }

  MessageWriter& Bytes(std::span<const uint8_t> bytes) {
    out_.Bytes(bytes);
    return *this;
  }
  MessageWriter& Number(uint32_t number) {
    out_.U32(number ^ kNumberBias);
    return *this;
  }
  MessageWriter& Text(std::string_view text) {
    // The length goes first in biased form, the layout in which HelloTicket finds its text.
    Number(text.size());
    out_.Text(text);
    return *this;
  }
  MessageWriter& PlayerBlob(const Participant& who, const BlobValues& values) {
    Number(who.pid).Number(values.flag).Number(values.flag).Text(who.name);
    out_.U8(0x80);
    out_.U64(values.d);
    out_.U64(who.xuid);
    out_.U16(0x8082);
    out_.Bytes(who.xnaddr);
    out_.U16(values.c);
    out_.U16(0x0080);
    out_.Zeros(7);
    return *this;
  }

  Message Take() { return out_.Take(); }

 private:
  qor::BinaryWriter out_{std::endian::big};
};

std::vector<uint8_t> Base64Decode(std::string_view text) {
  constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<uint8_t> bytes;
  uint32_t bits = 0, waiting = 0;
  // Without a '=' find gives npos, and substr then takes the whole text.
  for (const char c : text.substr(0, text.find('='))) {
    const size_t value = kAlphabet.find(c);
    if (value == kAlphabet.npos) continue;
    bits = bits << 6 | value;
    // A byte leaves as soon as eight bits wait. For "TWFu", T and W make the 12 bits 0x4D6;
    // shifting by 4 gives 4D and leaves four bits waiting. Bits already used stay above and are
    // cut off by the narrowing to a byte.
    if ((waiting += 6) >= 8) bytes.push_back(bits >> (waiting -= 8));
  }
  return bytes;
}

}  // namespace

// Bytes 0 to 3 hold the address, highest byte first, bytes 10 to 15 hold 0xCC, and the rest stay
// zero.
ConsoleAddress XnAddr(uint32_t ipv4) {
  constexpr size_t kHardwareAddressAt = 10, kHardwareAddressSize = 6;
  ConsoleAddress address{};
  qor::StoreBE(address.data(), ipv4);
  std::fill_n(address.begin() + kHardwareAddressAt, kHardwareAddressSize, 0xCC);
  return address;
}

ConsoleAddress DecodeXnAddr(std::string_view base64) {
  const std::vector<uint8_t> bytes = Base64Decode(base64);
  ConsoleAddress address = XnAddr(0);
  // Taken whole or not at all, so a short text never mixes with the default; bytes past the 36th
  // are ignored.
  if (bytes.size() >= address.size()) std::copy_n(bytes.begin(), address.size(), address.begin());
  return address;
}

std::array<Message, 2> HelloAnswers(const Participant& host, const Participant& player) {
  return {MessageWriter(GmMessage::kMatch)
              .Bytes({{0x80, 0x14}})
              .Text(host.name)
              .Bytes(kMatchSettings)
              .PlayerBlob(host, kOfHost)
              .Take(),
          MessageWriter(GmMessage::kPlayer).PlayerBlob(player, kOfNewPlayer).Take()};
}

// The player's blob differs from the one in HelloAnswers only in d, 3461 in place of 3459. Peer
// sends the four in array order.
std::array<Message, 4> RosterAnswers(const Participant& host, const Participant& player) {
  constexpr uint8_t kOne[] = {1}, kZero[] = {0};
  return {MessageWriter(GmMessage::kPlayerJoins)
              .Number(player.pid)
              .PlayerBlob(player, kOfJoiningPlayer)
              .Take(),
          MessageWriter(GmMessage::kJoinComplete).Number(player.pid).Take(),
          MessageWriter(GmMessage::kPlayerState).Number(player.pid).Bytes(kTail).Take(),
          MessageWriter(GmMessage::kHostPid).Bytes(kOne).Number(host.pid).Bytes(kZero).Take()};
}

std::optional<std::string_view> HelloTicket(std::span<const uint8_t> hello) {
  qor::BinaryReader reader(hello, std::endian::big);
  // Three bytes, the message code among them, stand before the length, so a hello needs at least
  // seven bytes.
  reader.Skip(3);
  const uint32_t length = reader.U32() ^ kNumberBias;
  if (!reader.ok()) return std::nullopt;
  // The length is only the sender's claim and is cut to what is there. The view points into the
  // hello and must not outlive it.
  return reader.Text(std::min<uint64_t>(length, reader.remaining()));
}

}  // namespace varnok::hosting
