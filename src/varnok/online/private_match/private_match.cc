/*
 * Reads the status of a hosted match from a file, and swaps addresses so that the game can reach a
 * match on its own machine through loopback. `SelfHostedSend` and `SelfHostedReceive` are the two
 * halves of that swap and share one atomic word, so the socket threads take no lock. The user
 * directory has a mutex instead, and must be noted before the status is read.
 */
#include "varnok/online/private_match/private_match.h"

#include <atomic>
#include <mutex>

#include "qor/base/file.h"
#include "qor/base/text.h"
#include "qor/cvar/flag.h"
#include "qor/logging/log.h"
#include "varnok/online/net/json_line.h"

QOR_DEFINE_BOOL(vn_lan_backend, false, "VARNOK",
                "A dedicated server (server) answers the sign-in (port 18241), the game-server "
                "service (18246) and the registry (18250) itself, for players of its own network "
                "with no internet (a LAN match)");

namespace varnok {
namespace {

constinit std::mutex g_mutex;
std::filesystem::path g_user_dir;

// The address above the port, in one word for the game's socket threads; 0 for none.
constinit std::atomic<uint64_t> g_self_hosted = 0;

std::optional<Endpoint> SelfHosted() {
  // Loaded once, so that address and port belong to the same match even while another thread sets
  // a new one.
  const uint64_t word = g_self_hosted;
  if (word == 0) return std::nullopt;
  return Endpoint{static_cast<uint32_t>(word >> 16), static_cast<uint16_t>(word)};
}

std::filesystem::path StatusFile() {
  std::lock_guard lock(g_mutex);
  return g_user_dir / "private_match" / "status.json";
}

}  // namespace

void NotePrivateMatchPaths(const std::filesystem::path& /*game_dir*/,
                           const std::filesystem::path& user_dir) {
  std::lock_guard lock(g_mutex);
  g_user_dir = user_dir;
}

bool StartPrivateMatch(const PrivateMatchOptions& /*options*/, std::string* error) {
  if (error) *error = "Hosting a match needs Windows for now.";
  return false;
}

void StopPrivateMatch() { g_self_hosted = 0; }

PrivateMatchStatus ReadPrivateMatchStatus() {
  const std::optional<std::string> text = qor::ReadTextFile(StatusFile());
  if (!text) return {};
  // Without a file the whole status is empty, but a file that gives no verdict yields "null".
  const std::string reachable = JsonField(*text, "reachable");
  return {.state = JsonField(*text, "state"),
          .gid = JsonField(*text, "gid"),
          .address = JsonField(*text, "address"),
          .map = JsonField(*text, "map"),
          .why = JsonField(*text, "why"),
          .reachable = reachable.empty() ? "null" : reachable,
          .players = qor::LeadingInteger<int>(JsonField(*text, "players"))};
}

std::string LanAddress() { return {}; }

bool StartLanBackend() { return !FLAGS_vn_lan_backend.Get(); }

void SetSelfHostedAddress(const Endpoint& match) {
  if (match.address == kAnyAddress || match.port == 0) return StopPrivateMatch();
  g_self_hosted = uint64_t{match.address} << 16 | match.port;
  QOR_LOG_INFO("VN private match: our game reaches its own match at {} through 127.0.0.1",
               FormatAddress(match));
}

bool SelfHostedSend(Endpoint& destination) {
  // An empty optional equals no endpoint, so nothing is rewritten while no match is set. The port
  // stays as it is.
  if (SelfHosted() != destination) return false;
  destination.address = kLocalHost;
  return true;
}

bool SelfHostedReceive(Endpoint& source) {
  const std::optional<Endpoint> match = SelfHosted();
  // Only the match's own port counts, so other senders on loopback keep their address.
  if (!match || source != Endpoint{kLocalHost, match->port}) return false;
  source = *match;
  return true;
}

}  // namespace varnok
