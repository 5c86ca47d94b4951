// The port's own sockets, as opposed to the guest's. They block only where a time limit is given,
// and each belongs to one thread at a time.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>

#include "qor/base/unique_fd.h"
#include "varnok/online/net/endpoint.h"

namespace varnok {

// A real point in time: a wait for the network cannot follow a clock that a test has stopped.
using Deadline = std::chrono::steady_clock::time_point;

inline Deadline DeadlineIn(std::chrono::milliseconds time) {
  return std::chrono::steady_clock::now() + time;
}

class UdpSocket {
 public:
  struct Received {
    Endpoint from;
    // Within the caller's buffer, and cut to its size.
    std::span<const uint8_t> bytes;
  };

  // Port 0 takes any free one. Empty when the address cannot be bound.
  static std::optional<UdpSocket> Bind(const Endpoint& local = {});

  int fd() const { return fd_.get(); }
  Endpoint local() const;

  // Like the network itself, this may lose the datagram without a word.
  void Send(const Endpoint& to, std::span<const uint8_t> bytes) const;
  // Empty when no datagram waits, or none came in time.
  std::optional<Received> Receive(std::span<uint8_t> buffer) const;
  std::optional<Received> Receive(std::span<uint8_t> buffer, Deadline deadline) const;

 private:
  explicit UdpSocket(qor::UniqueFd fd) : fd_(std::move(fd)) {}

  qor::UniqueFd fd_;
};

class TcpStream {
 public:
  // A stop request ends this and every later wait of the stream as a failure.
  static std::optional<TcpStream> Connect(const Endpoint& remote, Deadline deadline,
                                          std::stop_token stop = {},
                                          uint32_t local_address = kAnyAddress);

  int fd() const { return fd_.get(); }

  // Sends the text and a line feed. False unless all of it went out in time.
  bool SendLine(std::string_view line, Deadline deadline);
  // Appends what one read brings. False when nothing came in time or the connection has ended.
  bool Receive(std::string& text, Deadline deadline);

 private:
  TcpStream(qor::UniqueFd fd, std::stop_token stop) : fd_(std::move(fd)), stop_(std::move(stop)) {}

  qor::UniqueFd fd_;
  std::stop_token stop_;
};

}  // namespace varnok
