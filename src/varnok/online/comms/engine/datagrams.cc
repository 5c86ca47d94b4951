/*
 * Builds the datagrams a client sends and reads those of the relay. They all open with the magic
 * text and a byte for the kind, and numbers are big-endian. The single readers mostly take their
 * fields without checking for the datagram's end; the parser asks once, after the body, whether
 * everything was there, and drops the message if not. A refusal is the exception.
 */
#include "varnok/online/comms/engine/datagrams.h"

#include <algorithm>

#include "qor/base/binary_reader.h"
#include "qor/base/binary_writer.h"

namespace varnok::comms {
namespace {

using qor::BinaryReader;

constexpr std::string_view kMagic = "VNRXCOMM";
constexpr uint8_t kProtocolVersion = 1;
constexpr uint8_t kAdpcmCodec = 1;
constexpr size_t kLongestName = 64;
constexpr size_t kLongestText = 200;

// The numbers travel in the datagrams: a kind put in between would shift those behind it, such as
// `kBroadcast`, which is 11.
enum class Kind : uint8_t {
  kHello = 1,
  kWelcome,
  kState,
  kChatLine,
  kChat,
  kRoster,
  kVoiceOut,
  kVoiceIn,
  kBye,
  kRefused,
  kBroadcast,
};

class Writer : public qor::BinaryWriter {
 public:
  explicit Writer(Kind kind) : BinaryWriter(std::endian::big) {
    Text(kMagic);
    Write(kind);
  }

  void Text8(std::string_view text, size_t longest) {
    // The length goes into one byte, so no limit may pass 255; those in use are 64 and 200.
    text = text.substr(0, longest);
    U8(text.size());
    Text(text);
  }
  void Position(const Vector3& position) {
    for (const float coordinate : position) F32(coordinate);
  }
};

std::string_view ReadText8(BinaryReader& in) { return in.Text(in.U8()); }

std::optional<RelayMessage> ReadLine(BinaryReader& in) {
  // Braces evaluate from left to right, so the fields are read in the order they have in the
  // datagram. Parentheses would not promise that.
  RelayedLine line{in.U16(), in.U16(), in.Read<Channel>()};
  in.Skip(1);
  line.name = ReadText8(in);
  line.text = ReadText8(in);
  // The byte can hold a number that the enum does not name, and the engine picks the channel's
  // name from an array by it.
  if (line.channel > Channel::kSquad) return std::nullopt;
  return line;
}

Roster ReadRoster(BinaryReader& in) {
  Roster roster;
  // The count is one byte, so even a false one ends after 255 turns. An id that comes twice keeps
  // its last name.
  for (int left = in.U8(); left > 0; --left) {
    const PlayerId id = in.U16();
    in.Skip(2);
    roster.names[id] = ReadText8(in);
  }
  return roster;
}

std::optional<RelayMessage> ReadVoice(BinaryReader& in) {
  RelayedVoice voice{in.U16(), in.U16(), {in.F32(), in.F32(), in.F32()}};
  if (in.U8() != kAdpcmCodec) return std::nullopt;
  voice.block = in.Bytes(in.U16());
  return voice;
}

std::optional<RelayMessage> ReadBroadcast(BinaryReader& in) {
  // The time on screen is held between 3 and 30 seconds: 0 becomes 3, and 200 becomes 30.
  RelayedBroadcast broadcast{in.U16(), in.Read<Broadcast::Kind>(), std::clamp<int>(in.U8(), 3, 30),
                             ReadText8(in)};
  // An unknown kind is still shown, as a plain message, while one without text is dropped.
  if (broadcast.kind > Broadcast::Kind::kRestart) broadcast.kind = Broadcast::Kind::kMessage;
  if (broadcast.text.empty()) return std::nullopt;
  return broadcast;
}

// Takes a copy of the reader: a refusal counts even when its fields are missing.
Refusal ReadRefusal(BinaryReader in) { return {in.U8(), ReadText8(in)}; }

std::optional<RelayMessage> ReadBody(Kind kind, BinaryReader& in) {
  switch (kind) {
    case Kind::kWelcome:
      return Welcome{in.U16()};
    case Kind::kChatLine:
      return ReadLine(in);
    case Kind::kRoster:
      return ReadRoster(in);
    case Kind::kVoiceIn:
      return ReadVoice(in);
    case Kind::kRefused:
      return ReadRefusal(in);
    case Kind::kBroadcast:
      return ReadBroadcast(in);
    // Kinds that only a client sends end here, as do unknown numbers.
    default:
      return std::nullopt;
  }
}

}  // namespace

Datagram HelloDatagram(int team, int squad, std::string_view name) {
  Writer out(Kind::kHello);
  out.U8(kProtocolVersion);
  out.U8(team);
  out.U8(squad);
  out.Text8(name, kLongestName);
  return out.Take();
}

Datagram StateDatagram(PlayerId own, int team, int squad, bool placed, const Vector3& position) {
  Writer out(Kind::kState);
  out.U16(own);
  out.U8(team);
  out.U8(squad);
  out.U8(placed);
  // Written even when `placed` is false, so that the layout stays the same.
  out.Position(position);
  return out.Take();
}

Datagram ChatDatagram(PlayerId own, uint16_t sequence, Channel channel, std::string_view text) {
  Writer out(Kind::kChat);
  out.U16(own);
  out.U16(sequence);
  out.Write(channel);
  out.Text8(text, kLongestText);
  return out.Take();
}

Datagram VoiceDatagram(PlayerId own, uint16_t sequence, const Vector3& position,
                       const VoiceBlock& block) {
  Writer out(Kind::kVoiceOut);
  out.U16(own);
  out.U16(sequence);
  out.Position(position);
  out.U8(kAdpcmCodec);
  // 164 for a block: 4 bytes of state and 160 of codes.
  out.U16(block.size());
  out.Bytes(block);
  return out.Take();
}

Datagram ByeDatagram(PlayerId own) {
  Writer out(Kind::kBye);
  out.U16(own);
  return out.Take();
}

std::optional<RelayMessage> ParseRelayDatagram(std::span<const uint8_t> datagram) {
  BinaryReader in(datagram, std::endian::big);
  if (in.Text(kMagic.size()) != kMagic) return std::nullopt;
  std::optional<RelayMessage> message = ReadBody(in.Read<Kind>(), in);
  // Fields read past the end may hold anything, so the message counts only if the reader never ran
  // short.
  if (!in.ok()) message.reset();
  return message;
}

}  // namespace varnok::comms
