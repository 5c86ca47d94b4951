// The sockets through which a dedicated server's tunnel carries its players' game packets to the
// local game server. There the game's own sockets hear these and nothing else: any program on the
// machine can send to loopback, and only the tunnel has checked a ticket.
#pragma once

#include <optional>

#include "varnok/online/net/socket.h"

namespace varnok {

// Owned by one thread at a time, like any socket. `IsTunnel` may be asked on any thread.
class TunnelSocket {
 public:
  // On a free port of the address. Empty when none can be bound.
  static std::optional<TunnelSocket> Bind(uint32_t address);
  TunnelSocket(TunnelSocket&& other) noexcept;
  TunnelSocket& operator=(TunnelSocket&& other) noexcept;
  ~TunnelSocket();

  const UdpSocket& socket() const { return socket_; }

  // Whether `sender` is a tunnel socket of this process that is open now.
  static bool IsTunnel(const Endpoint& sender);

 private:
  TunnelSocket(UdpSocket socket, const Endpoint& local)
      : socket_(std::move(socket)), local_(local) {}

  UdpSocket socket_;
  // Empty once moved from.
  std::optional<Endpoint> local_;
};

}  // namespace varnok
