#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "varnok/online/net/json_line.h"
#include "varnok/online/net/socket.h"

namespace varnok::hosting {

// The hosting service's lasting connection to the registry, over which both sides send lines.
class Link {
 public:
  static std::optional<Link> Connect(std::string_view address, std::stop_token stop);

  int fd() const { return stream_.fd(); }

  // False when the line cannot go out within a second, for which every player would wait.
  bool Send(const JsonLine& message);
  // One read into the buffer. False when the link is lost or a line is beyond reason.
  bool Fill(Deadline deadline = {});
  // The next line that is in the buffer already.
  std::optional<std::string> TakeLine();
  std::optional<std::string> ReadLine(Deadline deadline);

 private:
  explicit Link(TcpStream stream) : stream_(std::move(stream)) {}

  TcpStream stream_;
  std::string buffer_;
};

}  // namespace varnok::hosting
