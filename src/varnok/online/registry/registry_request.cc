/*
 * Carries one request to the registry and its answer back over a fresh TCP connection.
 * `RegistryRequest` resolves the address, connects, sends the line and reads until a line feed,
 * giving up at the first step that fails. One overall deadline runs through connecting, sending
 * and reading, and the connection and each read have shorter limits within it.
 */
#include "varnok/online/registry/registry_request.h"

#include <algorithm>

#include "varnok/app/info/version.h"
#include "varnok/online/net/socket.h"

QOR_DEFINE_STRING(
    vn_online_host, "127.0.0.1", "VARNOK",
    "The main backend players log in to and get the server list from (an address or a name)");
QOR_DEFINE_STRING(vn_backend_registry, "", "VARNOK",
                  "The backend's server list (host:port); empty: vn_online_host's, port 18250");

namespace varnok {
namespace {

using namespace std::chrono_literals;

constexpr auto kConnectLimit = 5s;
constexpr auto kReadLimit = 2s;
constexpr auto kRequestLimit = 10s;
constexpr size_t kLongestAnswer = 4 << 20;

std::string DefaultRegistry() {
  const std::string address = FLAGS_vn_backend_registry.Get();
  return address.empty() ? RegistryAt(FLAGS_vn_online_host.Get()) : address;
}

bool ReadAnswer(TcpStream& stream, std::string& answer, Deadline deadline) {
  while (answer.size() < kLongestAnswer && Deadline::clock::now() < deadline) {
    // Only the new bytes are searched for the line feed, since an answer may grow to 4 MiB.
    const size_t searched = answer.size();
    // A silence of 2 s ends the reading, or less when the deadline is nearer. What has arrived by
    // then stays in `answer` although the result is false.
    if (!stream.Receive(answer, std::min(DeadlineIn(kReadLimit), deadline))) break;
    if (answer.find('\n', searched) != answer.npos) return true;
  }
  return false;
}

}  // namespace

std::string RegistryAt(std::string_view host) { return std::string(host) + ":18250"; }

JsonLine ClientFields() {
  return JsonLine().Text("version", VnVersion()).Text("platform", "linux");
}

bool RegistryRequest(const JsonLine& request, std::string& answer, std::string_view address,
                     std::stop_token stop) {
  const Deadline deadline = DeadlineIn(kRequestLimit);
  const auto registry =
      address.empty() ? ResolveAddress(DefaultRegistry()) : ResolveAddress(address);
  if (!registry) return false;
  std::optional<TcpStream> stream =
      TcpStream::Connect(*registry, std::min(DeadlineIn(kConnectLimit), deadline), std::move(stop),
                         LoopbackAddress().value_or(kAnyAddress));
  return stream && stream->SendLine(request.str(), deadline) &&
         ReadAnswer(*stream, answer, deadline);
}

}  // namespace varnok
