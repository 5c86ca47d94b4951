#include "varnok/online/net/tunnel_socket.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace varnok {
namespace {

// One entry for each player in a match, so a list is quick enough.
class OpenTunnels {
 public:
  void Add(const Endpoint& local) {
    std::lock_guard lock(mutex_);
    open_.push_back(local);
  }
  void Remove(const Endpoint& local) {
    std::lock_guard lock(mutex_);
    std::erase(open_, local);
  }
  bool Has(const Endpoint& sender) {
    std::lock_guard lock(mutex_);
    return std::ranges::find(open_, sender) != open_.end();
  }

 private:
  std::mutex mutex_;
  std::vector<Endpoint> open_;
};

// Never destroyed: the game's threads, which ask, outlive `main`.
OpenTunnels& g_open = *new OpenTunnels;

}  // namespace

std::optional<TunnelSocket> TunnelSocket::Bind(uint32_t address) {
  std::optional<UdpSocket> socket = UdpSocket::Bind({address});
  if (!socket) return std::nullopt;
  const Endpoint local = socket->local();
  // Known before its first datagram leaves, which the game could otherwise receive first.
  g_open.Add(local);
  return TunnelSocket(std::move(*socket), local);
}

TunnelSocket::TunnelSocket(TunnelSocket&& other) noexcept
    : socket_(std::move(other.socket_)), local_(std::exchange(other.local_, std::nullopt)) {}

// Each is forgotten before its port closes, which another program could take at once.
TunnelSocket& TunnelSocket::operator=(TunnelSocket&& other) noexcept {
  if (this == &other) return *this;
  if (local_) g_open.Remove(*local_);
  socket_ = std::move(other.socket_);
  local_ = std::exchange(other.local_, std::nullopt);
  return *this;
}

TunnelSocket::~TunnelSocket() {
  if (local_) g_open.Remove(*local_);
}

bool TunnelSocket::IsTunnel(const Endpoint& sender) { return g_open.Has(sender); }

}  // namespace varnok
