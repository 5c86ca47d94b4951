#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qor/base/process.h"
#include "tests/support/temp_dir.h"
#include "varnok/online/net/endpoint.h"

namespace test {

// A loopback address that no other running test has, for ports that the protocols fix.
std::string OwnLoopbackAddress();

// A stand-in for the backend's registry on loopback, written in Python with a real JSON parser: a
// request that is no JSON gets no answer and is not recorded. It lists the servers that register
// (as uid 12, pid 34), holds every reservation and accepts every name.
class Registry {
 public:
  enum class Fault { kNone, kSilent, kTrickle, kEndless, kReset };

  // Port 0 takes any free one.
  explicit Registry(const std::string& host = "127.0.0.1", int port = 0);

  // "host:port".
  std::string address() const { return varnok::FormatAddress(endpoint_); }

  // From now on that operation gets this line; an empty one brings the usual answer back.
  void Answer(const std::string& op, std::string_view line);
  void SetFault(Fault fault);
  // Servers that register from now on are listed at that address, where a relay in front of them
  // answers, and as the backend's own or not.
  void ListAt(const varnok::Endpoint& endpoint, bool official = false);

  // Sends a line to the registered servers, or closes their links.
  void Push(std::string_view line);
  void DropLinks();

  // The lines of that operation so far, as they came.
  std::vector<std::string> Requests(std::string_view op) const;
  // All lines so far, as they came: for a failed test to show.
  std::string AllRequests() const;

 private:
  void Control(const std::string& request);

  TempDir folder_;
  std::optional<qor::ChildProcess> process_;
  varnok::Endpoint endpoint_;
};

}  // namespace test
