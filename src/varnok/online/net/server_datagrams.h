// The small datagrams that a game server's UDP port answers beside the game's own traffic, and the
// client's side of them. Each begins with its magic.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "varnok/online/net/endpoint.h"

namespace varnok {

// The client's ping and the registry's probe; the answer repeats up to 32 bytes of what follows.
inline constexpr std::string_view kPing = "VNRXPING";
inline constexpr std::string_view kProbe = "VNRXPRBE";
inline constexpr std::string_view kPong = "VNRXPONG";
inline constexpr size_t kLongestEcho = 32;
// Followed by the player's name, a zero byte and the password's hash.
inline constexpr std::string_view kKnock = "VNRXPASS";
inline constexpr std::string_view kKnockRight = "VNRXPSOK";
inline constexpr std::string_view kKnockWrong = "VNRXPSNO";

// 16 lower-case hexadecimal digits.
std::string MatchPasswordHash(std::string_view password);

enum class KnockResult { kNoAnswer = -1, kRefused = 0, kAccepted = 1 };

// Shows the password to the server at "a.b.c.d:port". Blocks for up to 1.5 s.
KnockResult KnockMatch(std::string_view address, std::string_view name, std::string_view password);

// Pings all of the servers at once and listens for a second. Gives each one's round trip in
// milliseconds, or -1. `sweep` tells this call's answers from late ones to an earlier call.
std::vector<int> PingSweep(std::span<const std::optional<Endpoint>> servers, uint32_t sweep);

}  // namespace varnok
