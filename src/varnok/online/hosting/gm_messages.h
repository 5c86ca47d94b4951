// The game's GameManager messages, with which the host speaks for the match.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace varnok::hosting {

// A message's first byte is its number plus this.
inline constexpr uint8_t kCodeBias = 0x80;

enum class GmMessage : uint8_t {
  // From the player.
  kHello = kCodeBias + 0,
  kLeft = kCodeBias + 1,
  kRosterAck = kCodeBias + 4,
  // From the host.
  kMatch = kCodeBias + 2,
  kPlayer = kCodeBias + 3,
  kPlayerJoins = kCodeBias + 5,
  kJoinComplete = kCodeBias + 8,
  kPlayerState = kCodeBias + 9,
  kHostPid = kCodeBias + 21,
};

// A console's network address.
using ConsoleAddress = std::array<uint8_t, 36>;

ConsoleAddress XnAddr(uint32_t ipv4);
// The registry's Base64 text; XnAddr(0) when that is too short.
ConsoleAddress DecodeXnAddr(std::string_view base64);

// A player, or the host itself, as the messages describe one.
struct Participant {
  uint32_t pid = 0;
  std::string name;
  uint64_t xuid = 0;
  ConsoleAddress xnaddr{};
};

using Message = std::vector<uint8_t>;

std::array<Message, 2> HelloAnswers(const Participant& host, const Participant& player);
std::array<Message, 4> RosterAnswers(const Participant& host, const Participant& player);

// Empty for a hello that is too short.
std::optional<std::string_view> HelloTicket(std::span<const uint8_t> hello);

}  // namespace varnok::hosting
