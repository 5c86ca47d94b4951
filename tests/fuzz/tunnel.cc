// The hosting service's datagrams: pings, probes, knocks and the tunnel of the game's link, from
// a few players at once. The input is a series of datagrams, each behind a byte that picks its
// sender and a byte that gives its length.
#include <chrono>

#include "tests/fuzz/fuzz_input.h"
#include "varnok/online/hosting/host.h"

namespace {

using namespace varnok::hosting;

constexpr uint32_t kLoopback = 0x7F000001;
// Nothing listens there: relayed packets go nowhere.
constexpr varnok::Endpoint kGameServer{kLoopback, 9};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Time now{};
  Host host(
      "fuzz match", kLoopback, kGameServer, [](const varnok::Endpoint&, Bytes) {}, now);
  host.SetIdentity(7, 1);
  host.Expect("ticket", {.pid = 2, .name = "player", .xuid = 3}, now);
  auto input = fuzz::Bytes(data, size);
  while (input.size() >= 2) {
    const varnok::Endpoint sender{kLoopback, static_cast<uint16_t>(40000 + input[0] % 4)};
    const size_t length = std::min<size_t>(input[1], input.size() - 2);
    host.Datagram(input.subspan(2, length), sender, now);
    input = input.subspan(2 + length);
    now += std::chrono::milliseconds(input.empty() ? 0 : 25 * (input[0] >> 4));
    host.Tick(now);
  }
  return 0;
}
