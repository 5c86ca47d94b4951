/*
 * Wraps non-blocking IPv4 sockets so that the waiting is done in one place, `WaitFor`, which polls
 * until the socket is ready, the deadline passes or a stop is requested. Timed reads and
 * `SendLine` wait there before each system call, and `Connect` waits there for the outcome of a
 * connection that it has begun. It also hands its stop token to the stream, whose later sends and
 * reads obey it too.
 */
#include "varnok/online/net/socket.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace varnok {
namespace {

using namespace std::chrono_literals;

// `poll` does not notice a stop token, so a long wait is cut into slices and a stop is seen within
// about 100 ms.
constexpr std::chrono::milliseconds kStopCheckInterval = 100ms;

// An Endpoint keeps host byte order and the kernel wants network order; the conversion happens
// only here. `size` is a member because the kernel writes to it.
struct SocketAddress {
  SocketAddress() = default;
  explicit SocketAddress(const Endpoint& endpoint)
      : in{.sin_family = AF_INET,
           .sin_port = htons(endpoint.port),
           .sin_addr = {htonl(endpoint.address)}} {}

  sockaddr* get() { return reinterpret_cast<sockaddr*>(&in); }
  Endpoint endpoint() const { return {ntohl(in.sin_addr.s_addr), ntohs(in.sin_port)}; }

  sockaddr_in in{};
  socklen_t size = sizeof(in);
};

qor::UniqueFd OpenSocket(int type) {
  return qor::UniqueFd(socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
}

bool BindTo(const qor::UniqueFd& fd, const Endpoint& local) {
  SocketAddress address(local);
  return bind(fd.get(), address.get(), address.size) == 0;
}

// Looks at least once, also when the deadline has passed.
bool WaitFor(int fd, short events, Deadline deadline, const std::stop_token& stop = {}) {
  while (!stop.stop_requested()) {
    // Rounding up keeps a remainder of 0.3 ms from becoming 0 and ending the wait too soon. With
    // 250 ms left, the polls last up to 100, 100 and 50 ms.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - Deadline::clock::now());
    pollfd entry{.fd = fd, .events = events};
    // Also true on an error or a hang-up, which the caller's next system call then reports.
    if (poll(&entry, 1, std::clamp(left, 0ms, kStopCheckInterval).count()) > 0) return true;
    if (left <= 0ms) break;
  }
  return false;
}

}  // namespace

std::optional<UdpSocket> UdpSocket::Bind(const Endpoint& local) {
  qor::UniqueFd fd = OpenSocket(SOCK_DGRAM);
  if (!fd || !BindTo(fd, local)) return std::nullopt;
  return UdpSocket(std::move(fd));
}

Endpoint UdpSocket::local() const {
  SocketAddress address;
  getsockname(fd(), address.get(), &address.size);
  return address.endpoint();
}

void UdpSocket::Send(const Endpoint& to, std::span<const uint8_t> bytes) const {
  SocketAddress address(to);
  sendto(fd(), bytes.data(), bytes.size(), 0, address.get(), address.size);
}

std::optional<UdpSocket::Received> UdpSocket::Receive(std::span<uint8_t> buffer) const {
  SocketAddress from;
  const ssize_t size = recvfrom(fd(), buffer.data(), buffer.size(), 0, from.get(), &from.size);
  if (size < 0) return std::nullopt;
  return Received{from.endpoint(), buffer.first(size)};
}

std::optional<UdpSocket::Received> UdpSocket::Receive(std::span<uint8_t> buffer,
                                                      Deadline deadline) const {
  // A flood of datagrams must not keep a caller's loop going past its deadline.
  if (Deadline::clock::now() >= deadline || !WaitFor(fd(), POLLIN, deadline)) return std::nullopt;
  return Receive(buffer);
}

std::optional<TcpStream> TcpStream::Connect(const Endpoint& remote, Deadline deadline,
                                            std::stop_token stop, uint32_t local_address) {
  qor::UniqueFd fd = OpenSocket(SOCK_STREAM);
  // The connection is still worth trying from the system's choice of address.
  if (local_address != kAnyAddress) BindTo(fd, {local_address});
  SocketAddress address(remote);
  if (connect(fd.get(), address.get(), address.size) != 0 && errno != EINPROGRESS)
    return std::nullopt;
  // The connection goes on in the background. Writable means that it has been decided, and
  // SO_ERROR says whether it succeeded.
  int error = 0;
  socklen_t size = sizeof(error);
  if (!WaitFor(fd.get(), POLLOUT, deadline, stop) ||
      getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
    return std::nullopt;
  }
  return TcpStream(std::move(fd), std::move(stop));
}

bool TcpStream::SendLine(std::string_view line, Deadline deadline) {
  const std::string text = std::string(line) + '\n';
  for (std::string_view rest = text; !rest.empty();) {
    if (!WaitFor(fd(), POLLOUT, deadline, stop_)) return false;
    // One call may take only a part: of 10 bytes it may send 6, and the loop goes on with the
    // other 4. MSG_NOSIGNAL turns a closed connection into an error instead of a SIGPIPE.
    const ssize_t sent = send(fd(), rest.data(), rest.size(), MSG_NOSIGNAL);
    if (sent <= 0) return false;
    rest.remove_prefix(sent);
  }
  return true;
}

bool TcpStream::Receive(std::string& text, Deadline deadline) {
  char chunk[4096];
  const ssize_t size =
      WaitFor(fd(), POLLIN, deadline, stop_) ? recv(fd(), chunk, sizeof(chunk), 0) : 0;
  if (size <= 0) return false;
  text.append(chunk, size);
  return true;
}

}  // namespace varnok
