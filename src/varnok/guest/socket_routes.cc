/*
 * Translates between the addresses that the game knows and those of the host's sockets, and
 * decides which senders the game hears. RouteSend applies the self-hosting step and then the
 * loopback port, and AdmitSender undoes them in the opposite order. Senders are checked before
 * translation, so NoteSentTo must be given the address that RouteSend returned.
 */
#include "varnok/guest/socket_routes.h"

#include <mutex>
#include <unordered_map>

#include "qor/base/clock.h"
#include "qor/base/environment.h"
#include "varnok/app/info/mode.h"
#include "varnok/online/net/tunnel_socket.h"
#include "varnok/online/private_match/private_match.h"

QOR_DEFINE_BOOL(vn_net_only_from_server, true, "VARNOK",
                "Accept the game's datagrams only from addresses that it has lately sent to");

namespace varnok {
namespace {

using qor::Clock;

class RecentDestinations {
 public:
  void Note(const Endpoint& destination, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    sent_at_[Key(destination)] = now;
    // Sweeps at most once per lifetime, to keep the map from growing without end. An address noted
    // 1 s after a sweep is 599 s old at a sweep 600 s after the first and stays, which is why Has
    // checks the age itself.
    if (now - swept_at_ < kLifetime) return;
    swept_at_ = now;
    std::erase_if(sent_at_, [&](const auto& entry) { return now - entry.second > kLifetime; });
  }

  bool Has(const Endpoint& source, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    const auto entry = sent_at_.find(Key(source));
    return entry != sent_at_.end() && now - entry->second <= kLifetime;
  }

 private:
  static constexpr std::chrono::seconds kLifetime{600};

  static uint64_t Key(const Endpoint& endpoint) {
    // Widened before the shift, which would otherwise push the address's upper half out of 32
    // bits.
    return uint64_t{endpoint.address} << 16 | endpoint.port;
  }

  std::mutex mutex_;
  std::unordered_map<uint64_t, Clock::time_point> sent_at_;
  Clock::time_point swept_at_;
};

// Never destroyed: the game's threads outlive `main`.
RecentDestinations& g_destinations = *new RecentDestinations;

// Compares the first of the four numbers only, so that every loopback address counts.
bool IsLoopback(uint32_t address) { return address >> 24 == kLocalHost >> 24; }

bool IsHeard(const Endpoint& source) {
  // A dedicated server's players reach the game through the hosting service's tunnel, which has
  // seen their tickets, and only through it.
  if (FLAGS_server.Get()) return TunnelSocket::IsTunnel(source);
  return !FLAGS_vn_net_only_from_server.Get() || g_destinations.Has(source, Clock::now());
}

}  // namespace

Endpoint RouteBind(Endpoint local) {
  if (local.address == kAnyAddress) {
    const bool stays_local = qor::GetNonEmptyEnv("VN_LOOPBACK_ONLY").value_or("0") != "0";
    // An address from LoopbackAddress wins over VN_LOOPBACK_ONLY. With neither, the socket stays
    // open on any address.
    local.address = LoopbackAddress().value_or(stays_local ? kLocalHost : kAnyAddress);
  }
  local.port = HostPortOf(local.port);
  return local;
}

Endpoint RouteSend(Endpoint destination) {
  SelfHostedSend(destination);
  if (IsLoopback(destination.address)) destination.port = HostPortOf(destination.port);
  return destination;
}

void NoteSentTo(const Endpoint& destination) {
  // A server needs no list, since IsHeard asks only about the tunnel there.
  if (!FLAGS_server.Get()) g_destinations.Note(destination, Clock::now());
}

bool AdmitSender(Endpoint& source) {
  if (!IsHeard(source)) return false;
  if (IsLoopback(source.address)) source.port = GuestPortOf(source.port);
  SelfHostedReceive(source);
  return true;
}

}  // namespace varnok
