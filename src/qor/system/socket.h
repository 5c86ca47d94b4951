#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

#include "qor/base/thread.h"
#include "qor/base/unique_fd.h"
#include "qor/system/kernel_object.h"

namespace qor::system {

// An IPv4 address and port, both in host byte order.
struct Endpoint {
  uint32_t address = 0;
  uint16_t port = 0;

  bool operator==(const Endpoint&) const = default;
};

// One of the guest's sockets. Errors are `errno` values, 0 for success and ECANCELED once the
// socket's input and output was cancelled. Any thread.
class Socket final : public KernelObject {
 public:
  enum class Type { kStream, kDatagram };

  // More than any datagram holds.
  static constexpr size_t kMaxTransferSize = 0x10000;

  struct Sent {
    int error = 0;
    size_t size = 0;
  };
  struct Received {
    // EMSGSIZE when `bytes` is only the start of a datagram.
    int error = 0;
    std::span<const uint8_t> bytes;
    Endpoint source;
  };

  // Sees the sender of each datagram first, on the receiving thread, and may change it. A datagram
  // that it refuses is dropped as if it had never come.
  using SourceFilter = bool (*)(Endpoint& source);
  using Completion = std::function<void(const Received&)>;

  // Null when the host has no socket to give. The socket starts out blocking.
  static std::shared_ptr<Socket> Create(Type type);
  ~Socket() override;

  Type type() const { return type_; }
  void SetBlocking(bool blocking) { blocking_ = blocking; }
  int SetReuseAddress(bool enabled);
  int SetBroadcast(bool enabled);
  void SetSourceFilter(SourceFilter filter) { filter_ = filter; }

  int Bind(const Endpoint& local);
  int Connect(const Endpoint& peer);
  Endpoint LocalEndpoint() const;
  // Empty unless the socket is connected.
  std::optional<Endpoint> PeerEndpoint() const;

  Sent Send(std::span<const uint8_t> bytes, const std::optional<Endpoint>& destination);
  Received Receive(std::span<uint8_t> buffer);
  // Never waits. When nothing is there yet it returns nothing, and `completion` is called once, on
  // the socket's own thread, with at most the buffer's size. Queued receives complete in order.
  std::optional<Received> ReceiveOrQueue(std::span<uint8_t> buffer, Completion completion);

  // Returns when the queued receives have completed.
  void CancelIo() override;

 private:
  struct QueuedReceive {
    size_t capacity;
    Completion completion;
  };

  Socket(Type type, UniqueFd fd, UniqueFd cancel_fd)
      : type_(type), fd_(std::move(fd)), cancel_fd_(std::move(cancel_fd)) {}

  int SetOption(int option, bool enabled);
  // False when cancelled.
  bool WaitUntilReady(short events) const;
  Received TryReceive(std::span<uint8_t> buffer);
  Received WaitAndReceive(std::span<uint8_t> buffer);
  // Under the queue's lock. False when the system has no thread to give.
  bool StartQueueThread();
  void ServeQueue();

  const Type type_;
  // Never blocks by itself: waits poll it together with `cancel_fd_`.
  const UniqueFd fd_;
  const UniqueFd cancel_fd_;
  std::atomic<bool> blocking_ = true;
  std::atomic<bool> cancelled_ = false;
  std::atomic<SourceFilter> filter_ = nullptr;

  std::mutex queue_mutex_;
  std::condition_variable queue_changed_;
  std::deque<QueuedReceive> queue_;
  std::unique_ptr<thread::Thread> queue_thread_;
};

}  // namespace qor::system
