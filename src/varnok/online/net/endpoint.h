// IPv4 addresses and ports, in host byte order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varnok {

inline constexpr uint32_t kAnyAddress = 0;
inline constexpr uint32_t kLocalHost = 0x7F000001;

struct Endpoint {
  uint32_t address = kAnyAddress;
  uint16_t port = 0;

  bool operator==(const Endpoint&) const = default;
};

std::optional<uint32_t> ParseIpv4(std::string_view dotted);
// "a.b.c.d:port" with a port from 1 to 65535. Looks no name up.
std::optional<Endpoint> ParseAddress(std::string_view text);
std::string FormatIpv4(uint32_t address);
std::string FormatAddress(const Endpoint& endpoint);

// These also take a host's name, and block while it is looked up.
std::optional<uint32_t> ResolveHost(std::string_view host);
std::optional<Endpoint> ResolveAddress(std::string_view host_and_port);

// The address in VN_LOOPBACK_ADDR, by which several copies on one machine tell themselves apart.
std::optional<uint32_t> LoopbackAddress();

// The game's ports below 1024 need rights that a player lacks, so the host has them 30000 higher.
inline constexpr uint16_t kPortShift = 30000;
constexpr bool IsShiftedGuestPort(int port) { return port >= 1 && port <= 1023; }
constexpr uint16_t HostPortOf(uint16_t guest_port) {
  return IsShiftedGuestPort(guest_port) ? guest_port + kPortShift : guest_port;
}
constexpr uint16_t GuestPortOf(uint16_t host_port) {
  return IsShiftedGuestPort(host_port - kPortShift) ? host_port - kPortShift : host_port;
}

}  // namespace varnok
