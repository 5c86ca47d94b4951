/*
 * Asks game servers two things over UDP: whether a password opens a match, and how long a round
 * trip takes. Each call binds its own socket on a free port, drops datagrams from anyone but the
 * servers it asked, and blocks its thread while it listens. A knock goes out again after silence,
 * as UDP may lose it, while a sweep sends one ping to each server and then gathers the pongs of
 * all in one shared window.
 */
#include "varnok/online/net/server_datagrams.h"

#include <fmt/core.h>

#include "qor/base/binary_reader.h"
#include "qor/base/binary_writer.h"
#include "qor/base/hash.h"
#include "qor/base/text.h"
#include "varnok/online/net/socket.h"

namespace varnok {
namespace {

using namespace std::chrono_literals;

// Part of the wire format, and no secret.
constexpr std::string_view kSalt = "pyr0-vault~42";
constexpr uint64_t kHashStart = 0x9E3779B97F4A7C15;

constexpr int kKnockTries = 3;
constexpr auto kKnockWait = 500ms;
constexpr auto kPingWindow = 1s;

KnockResult AwaitVerdict(const UdpSocket& socket, const Endpoint& server) {
  uint8_t buffer[16];
  for (const Deadline deadline = DeadlineIn(kKnockWait);
       auto answer = socket.Receive(buffer, deadline);) {
    if (answer->from != server) continue;
    const std::string_view text = qor::AsText(answer->bytes);
    if (text.starts_with(kKnockRight)) return KnockResult::kAccepted;
    if (text.starts_with(kKnockWrong)) return KnockResult::kRefused;
    // The right server said something else: this try ends early and the next one knocks again.
    break;
  }
  return KnockResult::kNoAnswer;
}

}  // namespace

std::string MatchPasswordHash(std::string_view password) {
  const uint64_t salted = qor::Fnv1a(qor::AsBytes(kSalt), kHashStart);
  return fmt::format("{:016x}", qor::Fnv1a(qor::AsBytes(password), salted));
}

KnockResult KnockMatch(std::string_view address, std::string_view name, std::string_view password) {
  const std::optional<Endpoint> server = ParseAddress(address);
  const std::optional<UdpSocket> socket = UdpSocket::Bind();
  if (!server || !socket) return KnockResult::kNoAnswer;
  const std::string knock =
      fmt::format("{}{}{}{}", kKnock, name, '\0', MatchPasswordHash(password));
  KnockResult result = KnockResult::kNoAnswer;
  for (int tries = 0; tries < kKnockTries && result == KnockResult::kNoAnswer; ++tries) {
    socket->Send(*server, qor::AsBytes(knock));
    result = AwaitVerdict(*socket, *server);
  }
  return result;
}

std::vector<int> PingSweep(std::span<const std::optional<Endpoint>> servers, uint32_t sweep) {
  std::vector<int> pings(servers.size(), -1);
  const std::optional<UdpSocket> socket = UdpSocket::Bind();
  if (!socket) return pings;
  std::vector<Deadline> sent_at(servers.size());
  for (uint32_t index = 0; index < servers.size(); ++index) {
    if (!servers[index]) continue;
    qor::BinaryWriter ping(std::endian::little);
    ping.Text(kPing);
    ping.U32(sweep);
    // The pong brings this index back, which finds the send time and the slot for its ping.
    ping.U32(index);
    sent_at[index] = Deadline::clock::now();
    socket->Send(*servers[index], ping.bytes());
  }

  uint8_t buffer[64];
  for (const Deadline deadline = DeadlineIn(kPingWindow);
       auto answer = socket->Receive(buffer, deadline);) {
    qor::BinaryReader pong(answer->bytes, std::endian::little);
    const bool of_this_sweep = pong.Text(kPong.size()) == kPong && pong.U32() == sweep;
    const uint32_t index = pong.U32();
    // The bounds check must stand before the indexing, as the index comes from the network. A
    // server without an address is an empty optional and equals no sender.
    if (!of_this_sweep || !pong.ok() || index >= servers.size() || servers[index] != answer->from)
      continue;
    // Rounded to the nearest: 12.6 ms gives 13, and 0.4 ms gives 0, which is still a measured
    // ping, since only -1 means none.
    pings[index] =
        std::chrono::round<std::chrono::milliseconds>(Deadline::clock::now() - sent_at[index])
            .count();
  }
  return pings;
}

}  // namespace varnok
