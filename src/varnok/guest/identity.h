// Who the game signs in as. Any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace varnok {

// Keeps the first 15 characters of the name.
void SetPlayerIdentity(std::string_view name, uint32_t id);

// Empty and 0 until an identity is set.
std::string PlayerName();
uint32_t PlayerId();

// The id that others see. Copies on one machine differ by the last number of VN_LOOPBACK_ADDR.
uint32_t OnlinePlayerId();

}  // namespace varnok
