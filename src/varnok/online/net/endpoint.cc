/*
 * Converts between text and IPv4 endpoints, swapping byte order at the system calls so that the
 * rest of the code sees host order only. ParseAddress and ResolveAddress share WithPort and differ
 * just in the function that turns the host part into an address.
 */
#include "varnok/online/net/endpoint.h"

#include <arpa/inet.h>
#include <fmt/core.h>
#include <netdb.h>

#include <memory>

#include "qor/base/environment.h"
#include "qor/base/text.h"

namespace varnok {
namespace {

std::optional<Endpoint> WithPort(std::string_view text,
                                 std::optional<uint32_t> (*address_of)(std::string_view host)) {
  const size_t colon = text.rfind(':');
  if (colon == text.npos) return std::nullopt;
  const uint16_t port = qor::ParseInteger<uint16_t>(qor::Trim(text.substr(colon + 1))).value_or(0);
  // A port that is missing, unreadable or 0 is refused before address_of runs, so it costs no name
  // lookup.
  const std::optional<uint32_t> address = port ? address_of(text.substr(0, colon)) : std::nullopt;
  if (!address) return std::nullopt;
  return Endpoint{*address, port};
}

}  // namespace

std::optional<uint32_t> ParseIpv4(std::string_view dotted) {
  in_addr address;
  // inet_pton needs a terminated string, which a string_view does not promise, hence the copy.
  if (inet_pton(AF_INET, std::string(dotted).c_str(), &address) != 1) return std::nullopt;
  return ntohl(address.s_addr);
}

std::optional<Endpoint> ParseAddress(std::string_view text) { return WithPort(text, ParseIpv4); }

std::string FormatIpv4(uint32_t address) {
  return fmt::format("{}.{}.{}.{}", address >> 24, address >> 16 & 255, address >> 8 & 255,
                     address & 255);
}

std::string FormatAddress(const Endpoint& endpoint) {
  return fmt::format("{}:{}", FormatIpv4(endpoint.address), endpoint.port);
}

std::optional<uint32_t> ResolveHost(std::string_view host) {
  // Asking for AF_INET alone is what makes the cast to sockaddr_in below valid. Only the first
  // result is used.
  const addrinfo hints{.ai_family = AF_INET, .ai_socktype = SOCK_STREAM};
  addrinfo* found = nullptr;
  if (getaddrinfo(std::string(host).c_str(), nullptr, &hints, &found) != 0) return std::nullopt;
  const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owner(found, freeaddrinfo);
  return ntohl(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
}

std::optional<Endpoint> ResolveAddress(std::string_view host_and_port) {
  return WithPort(host_and_port, ResolveHost);
}

std::optional<uint32_t> LoopbackAddress() {
  return ParseIpv4(qor::GetEnv("VN_LOOPBACK_ADDR").value_or(""));
}

}  // namespace varnok
