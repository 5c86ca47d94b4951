/*
 * Turns a TCP stream into text lines: Fill adds what one read brings to the buffer, TakeLine cuts
 * finished lines off its front, and ReadLine alternates the two until a line is whole or a read
 * fails.
 */
#include "varnok/online/hosting/registry_link.h"

namespace varnok::hosting {
namespace {

using namespace std::chrono_literals;

constexpr auto kConnectLimit = 15s;
constexpr auto kSendLimit = 1s;
constexpr size_t kLargestBuffer = 1 << 20;

}  // namespace

std::optional<Link> Link::Connect(std::string_view address, std::stop_token stop) {
  const std::optional<Endpoint> registry = ResolveAddress(address);
  auto stream = registry ? TcpStream::Connect(*registry, DeadlineIn(kConnectLimit), std::move(stop))
                         : std::nullopt;
  if (!stream) return std::nullopt;
  return Link(std::move(*stream));
}

bool Link::Send(const JsonLine& message) {
  return stream_.SendLine(message.str(), DeadlineIn(kSendLimit));
}

bool Link::Fill(Deadline deadline) {
  // The size is checked after the read, so a buffer of 1048576 bytes or more counts as a lost link
  // even if the read went well.
  return stream_.Receive(buffer_, deadline) && buffer_.size() < kLargestBuffer;
}

std::optional<std::string> Link::TakeLine() {
  const size_t end = buffer_.find('\n');
  if (end == buffer_.npos) return std::nullopt;
  std::string line = buffer_.substr(0, end);
  buffer_.erase(0, end + 1);
  return line;
}

std::optional<std::string> Link::ReadLine(Deadline deadline) {
  do {
    if (std::optional<std::string> line = TakeLine()) return line;
  } while (Fill(deadline));
  return std::nullopt;
}

}  // namespace varnok::hosting
