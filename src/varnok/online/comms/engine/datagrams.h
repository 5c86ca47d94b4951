// The datagrams between a client and the chat relay beside its game server.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "varnok/online/comms/engine/adpcm.h"
#include "varnok/online/comms/state/chat_state.h"

namespace varnok::comms {

using PlayerId = uint16_t;
using Datagram = std::vector<uint8_t>;

Datagram HelloDatagram(int team, int squad, std::string_view name);
Datagram StateDatagram(PlayerId own, int team, int squad, bool placed, const Vector3& position);
Datagram ChatDatagram(PlayerId own, uint16_t sequence, Channel channel, std::string_view text);
Datagram VoiceDatagram(PlayerId own, uint16_t sequence, const Vector3& position,
                       const VoiceBlock& block);
Datagram ByeDatagram(PlayerId own);

// What the relay sends. Texts and blocks point into the datagram, and are a stranger's.
struct Welcome {
  PlayerId id;
};

struct RelayedLine {
  PlayerId sender;
  uint16_t sequence;
  Channel channel;
  std::string_view name;
  std::string_view text;
};

struct Roster {
  std::map<PlayerId, std::string_view> names;
};

struct RelayedVoice {
  PlayerId talker;
  uint16_t sequence;
  Vector3 position;
  std::span<const uint8_t> block;
};

struct Refusal {
  static constexpr uint8_t kAlwaysLogged = 2;
  static constexpr uint8_t kUnknownClient = 3;

  uint8_t code;
  std::string_view reason;
};

struct RelayedBroadcast {
  uint16_t id;
  Broadcast::Kind kind;
  int seconds;
  std::string_view text;
};

using RelayMessage =
    std::variant<Welcome, RelayedLine, Roster, RelayedVoice, Refusal, RelayedBroadcast>;

// Empty for a datagram that is to be dropped.
std::optional<RelayMessage> ParseRelayDatagram(std::span<const uint8_t> datagram);

}  // namespace varnok::comms
