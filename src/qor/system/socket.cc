/*
 * Gives the guest IPv4 sockets on top of host sockets that never block. A blocking call tries the
 * host's call and, when that would block, polls the socket together with an eventfd, which
 * CancelIo writes to wake the waiters. A receive that must not wait either succeeds at once or
 * joins a queue, which one thread, started when first needed, serves in order. The queue's mutex
 * guards the queue and the thread's handle, while the flags that other threads change are atomic.
 */
#include "qor/system/socket.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "qor/base/thread.h"

namespace qor::system {
namespace {

// Converts between Endpoint's host byte order and the network order of the system's calls: port 80
// is stored as the bytes 00 50. `size` is passed by address where the system writes back the
// length of the address it filled in.
struct HostAddress {
  explicit HostAddress(const Endpoint& endpoint = {})
      : value{.sin_family = AF_INET,
              .sin_port = htons(endpoint.port),
              .sin_addr = {htonl(endpoint.address)}} {}

  sockaddr* get() { return reinterpret_cast<sockaddr*>(&value); }
  Endpoint endpoint() const { return {ntohl(value.sin_addr.s_addr), ntohs(value.sin_port)}; }

  sockaddr_in value;
  socklen_t size = sizeof value;
};

// Takes the result straight from the system call, since another call in between could overwrite
// `errno`.
int ErrorOf(ssize_t result) { return result < 0 ? errno : 0; }

}  // namespace

std::shared_ptr<Socket> Socket::Create(Type type) {
  const int host_type = type == Type::kStream ? SOCK_STREAM : SOCK_DGRAM;
  // The host socket is non-blocking even for a blocking guest, because a thread stuck inside the
  // host's call could not be woken through `cancel_fd`.
  UniqueFd fd(socket(AF_INET, host_type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  UniqueFd cancel_fd(eventfd(0, EFD_CLOEXEC));
  if (!fd || !cancel_fd) return nullptr;
  return std::shared_ptr<Socket>(new Socket(type, std::move(fd), std::move(cancel_fd)));
}

// Ends the queue's thread while the members that it uses still exist.
Socket::~Socket() { CancelIo(); }

int Socket::SetReuseAddress(bool enabled) { return SetOption(SO_REUSEADDR, enabled); }

int Socket::SetBroadcast(bool enabled) { return SetOption(SO_BROADCAST, enabled); }

int Socket::SetOption(int option, bool enabled) {
  // The system expects an `int` for these options, not a `bool`.
  const int value = enabled;
  return ErrorOf(setsockopt(fd_.get(), SOL_SOCKET, option, &value, sizeof value));
}

int Socket::Bind(const Endpoint& local) {
  HostAddress address(local);
  return ErrorOf(bind(fd_.get(), address.get(), address.size));
}

int Socket::Connect(const Endpoint& peer) {
  HostAddress address(peer);
  const auto attempt = [&] { return ErrorOf(connect(fd_.get(), address.get(), address.size)); };
  const int error = attempt();
  // A non-blocking guest gets EINPROGRESS itself and has to find out the outcome later.
  if (error != EINPROGRESS || !blocking_) return error;
  // Asking again gives the outcome of the attempt that has just ended.
  return WaitUntilReady(POLLOUT) ? attempt() : ECANCELED;
}

Endpoint Socket::LocalEndpoint() const {
  HostAddress address;
  // On failure the address keeps its initial zeros, so the result is address 0 and port 0.
  getsockname(fd_.get(), address.get(), &address.size);
  return address.endpoint();
}

std::optional<Endpoint> Socket::PeerEndpoint() const {
  HostAddress address;
  if (getpeername(fd_.get(), address.get(), &address.size) != 0) return std::nullopt;
  return address.endpoint();
}

Socket::Sent Socket::Send(std::span<const uint8_t> bytes,
                          const std::optional<Endpoint>& destination) {
  HostAddress address(destination.value_or(Endpoint{}));
  while (true) {
    // Without a destination the data goes to the connected peer. MSG_NOSIGNAL turns a broken
    // stream into EPIPE; the signal sent otherwise would by default end the process.
    const ssize_t size = sendto(fd_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL,
                                destination ? address.get() : nullptr, address.size);
    // A stream may accept fewer bytes than it was given; the caller learns the count and sends the
    // rest itself.
    if (size >= 0) return {0, static_cast<size_t>(size)};
    if (errno != EAGAIN || !blocking_) return {errno};
    if (!WaitUntilReady(POLLOUT)) return {ECANCELED};
  }
}

Socket::Received Socket::Receive(std::span<uint8_t> buffer) {
  return blocking_ ? WaitAndReceive(buffer) : TryReceive(buffer);
}

Socket::Received Socket::TryReceive(std::span<uint8_t> buffer) {
  const bool is_datagram = type_ == Type::kDatagram;
  // Goes round again only after the filter has refused a datagram, so a refused one never reaches
  // the caller.
  while (!cancelled_) {
    HostAddress address;
    // With MSG_TRUNC the result is the datagram's full size.
    const ssize_t result = recvfrom(fd_.get(), buffer.data(), buffer.size(),
                                    is_datagram ? MSG_TRUNC : 0, address.get(), &address.size);
    if (result < 0) return {errno};
    Endpoint source = address.endpoint();
    // The filter is copied once, so that replacing it from another thread cannot turn it null
    // between the test and the call.
    if (const SourceFilter filter = filter_; is_datagram && filter && !filter(source)) continue;
    const auto size = static_cast<size_t>(result);
    // A datagram of 1500 bytes in a buffer of 1000 gives EMSGSIZE with the first 1000 bytes; the
    // other 500 are lost.
    return {size > buffer.size() ? EMSGSIZE : 0, buffer.first(std::min(size, buffer.size())),
            source};
  }
  return {ECANCELED};
}

Socket::Received Socket::WaitAndReceive(std::span<uint8_t> buffer) {
  while (true) {
    const Received received = TryReceive(buffer);
    // Another thread may take the data between the poll and the next attempt, so EAGAIN leads to
    // another wait.
    if (received.error != EAGAIN) return received;
    if (!WaitUntilReady(POLLIN)) return {ECANCELED};
  }
}

bool Socket::WaitUntilReady(short events) const {
  // CancelIo's write is never read back, so the eventfd stays readable and ends later waits at
  // once too.
  pollfd waits[] = {{fd_.get(), events}, {cancel_fd_.get(), POLLIN}};
  while (poll(waits, std::size(waits), -1) < 0 && errno == EINTR) {
  }
  return !cancelled_;
}

std::optional<Socket::Received> Socket::ReceiveOrQueue(std::span<uint8_t> buffer,
                                                       Completion completion) {
  std::lock_guard lock(queue_mutex_);
  // With receives already queued, taking data here would overtake them. After a cancel the attempt
  // only yields ECANCELED, so nothing more is queued.
  if (queue_.empty() || cancelled_) {
    const Received received = TryReceive(buffer);
    if (received.error != EAGAIN) return received;
  }
  if (!queue_thread_ && !StartQueueThread()) return Received{.error = EAGAIN};
  // Only the size of the caller's buffer is kept; the data arrives in the queue thread's own
  // buffer.
  queue_.push_back({buffer.size(), std::move(completion)});
  queue_changed_.notify_one();
  return std::nullopt;
}

bool Socket::StartQueueThread() {
  queue_thread_ = thread::Thread::Create(0, [this] { ServeQueue(); });
  if (queue_thread_) queue_thread_->set_name("Socket receive");
  return queue_thread_ != nullptr;
}

void Socket::ServeQueue() {
  // Every queued receive reuses this buffer, so a completion must copy what it wants to keep
  // before it returns.
  std::vector<uint8_t> buffer(kMaxTransferSize);
  std::unique_lock lock(queue_mutex_);
  while (true) {
    queue_changed_.wait(lock, [this] { return cancelled_ || !queue_.empty(); });
    // The wait ends with an empty queue only after a cancel. Receives still queued then are
    // completed first, with ECANCELED.
    if (queue_.empty()) return;
    // The receive stays in the queue until it is complete, so that no later one overtakes it.
    const QueuedReceive& next = queue_.front();
    // Unlocked so that others can queue or cancel meanwhile, and so that a completion can queue
    // the next receive. `next` stays valid because adding to the end of a deque does not move its
    // elements.
    lock.unlock();
    next.completion(
        WaitAndReceive(std::span(buffer).first(std::min(next.capacity, buffer.size()))));
    lock.lock();
    queue_.pop_front();
  }
}

void Socket::CancelIo() {
  std::unique_ptr<thread::Thread> queue_thread;
  {
    std::lock_guard lock(queue_mutex_);
    // Set under the lock, or the queue's thread could test it just before the change and then
    // sleep through the notification.
    cancelled_ = true;
    // Moved out so that the wait below happens without the lock, which the thread needs in order
    // to finish.
    queue_thread = std::move(queue_thread_);
  }
  eventfd_write(cancel_fd_.get(), 1);
  queue_changed_.notify_one();
  // Waits for the queued receives to complete.
  queue_thread.reset();
}

}  // namespace qor::system
