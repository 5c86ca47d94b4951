// A packet's way from a player to an echoing game server and back, through the hosting service and
// through a forwarder that does nothing else.
#include <fmt/core.h>
#include <poll.h>

#include <limits>
#include <thread>

#include "bench/support/allocations/allocation_count.h"
#include "bench/support/ratio.h"
#include "qor/base/text.h"
#include "tests/support/log_capture.h"
#include "tests/support/online/link_client.h"
#include "tests/support/online/registry.h"
#include "tests/support/scoped_state.h"
#include "tests/support/wait.h"
#include "varnok/online/hosting/host.h"
#include "varnok/online/hosting/service.h"

namespace varnok {
namespace {

using namespace std::chrono_literals;

// Play takes its busy players from the front of this many, so a benchmark's argument may not
// exceed it. The "/24" names in kRatios spell the same number.
constexpr int kPlayers = 24;
const std::string kHost = test::OwnLoopbackAddress();
const Endpoint kListen = *ParseAddress(kHost + ":18300");
const Endpoint kGameServer{kListen.address, 31003};

// Receive waits at most 50 ms, so the thread notices a stop request even when no packet comes, and
// the jthread's destructor can join it.
std::jthread StartEchoServer() {
  return std::jthread([socket = *UdpSocket::Bind(kGameServer)](std::stop_token stop) {
    uint8_t buffer[512];
    while (!stop.stop_requested()) {
      if (const auto packet = socket.Receive(buffer, DeadlineIn(50ms)))
        socket.Send(packet->from, packet->bytes);
    }
  });
}

// Each player's address gets a socket of its own towards the game server. An echo returns to the
// socket its packet left from, which tells whose it is.
void Forward(std::stop_token stop, const UdpSocket& front) {
  std::vector<std::pair<Endpoint, UdpSocket>> routes;
  // waits[0] is the front socket and waits[i + 1] belongs to routes[i], so the two lists must grow
  // together.
  std::vector<pollfd> waits{{front.fd(), POLLIN}};
  uint8_t buffer[512];
  while (!stop.stop_requested()) {
    poll(waits.data(), waits.size(), 50);
    for (size_t i = 0; i < routes.size(); ++i) {
      if (!waits[i + 1].revents) continue;
      while (const auto packet = routes[i].second.Receive(buffer))
        front.Send(routes[i].first, packet->bytes);
    }
    if (!waits[0].revents) continue;
    while (const auto packet = front.Receive(buffer)) {
      auto route = std::ranges::find(routes, packet->from, [](auto& known) { return known.first; });
      if (route == routes.end()) {
        // Emplacing can move the routes, so the iterator is taken anew before its socket is used.
        route = routes.emplace(route, packet->from, *UdpSocket::Bind());
        waits.push_back({route->second.fd(), POLLIN});
      }
      route->second.Send(kGameServer, packet->bytes);
    }
  }
}

// As many players as the case's argument have a packet under way at a time.
void Play(benchmark::State& state, std::vector<test::Player>& players) {
  const std::string packet(100, 'x');
  const auto busy = std::span(players).first(state.range());
  for (auto _ : state) {
    // All packets leave before the first answer is awaited: with 24 busy players an iteration is
    // 24 overlapping round trips, with one player a single one.
    for (test::Player& player : busy) player.Send(packet);
    for (test::Player& player : busy) {
      if (!player.Receive()) return state.SkipWithError("a packet was lost");
    }
  }
}

// The capture, the flags and the echo server must stand before the service starts. Destruction
// runs backwards, so the service's thread is stopped and joined while they and the registry still
// exist.
void Tunnel(benchmark::State& state) {
  test::Registry registry;
  const test::LogCapture log;
  const test::ScopedEnv loopback("VN_LOOPBACK_ADDR", kHost);
  const test::ScopedFlag backend("vn_gm_backend", registry.address()),
      listen("vn_gm_listen", FormatAddress(kListen));
  const std::jthread echo = StartEchoServer();
  const std::jthread service(
      [](std::stop_token stop) { hosting::Serve([] { return hosting::GameInfo{}; }, stop); });
  bool ready = test::WaitUntil([&] { return log.Has("registered with the backend"); });
  std::vector<test::Player> players;
  for (int i = 0; i < kPlayers; ++i) {
    registry.Push(fmt::format(R"({{"op": "join", "ticket": "{}"}})", i));
    // After one failure `ready` stays false and no further player is made, so Play, which needs
    // the full list, runs only when all have joined.
    ready = ready && players.emplace_back(kListen, std::to_string(i)).Join();
  }
  ready ? Play(state, players) : state.SkipWithError("the players could not join");
}
BENCHMARK(Tunnel)->Args({1})->Args({kPlayers})->Iterations(2000)->UseRealTime();

void BareForwarder(benchmark::State& state) {
  const UdpSocket front = *UdpSocket::Bind(kListen);
  const std::jthread echo = StartEchoServer(), forwarder(Forward, std::cref(front));
  std::vector<test::Player> players;
  for (int i = 0; i < kPlayers; ++i) {
    // The first packet makes the forwarder bind the player's route, and waiting for the echo keeps
    // that work out of the timed loop.
    players.emplace_back(kListen, "").Send("opens the route");
    players.back().Receive();
  }
  Play(state, players);
}
BENCHMARK(BareForwarder)->Args({1})->Args({kPlayers})->Iterations(2000)->UseRealTime();

// The host's own allocations on its thread while joined players' packets go both ways.
double AllocationsOfRelaying() {
  const UdpSocket game_server = *UdpSocket::Bind({kLocalHost});
  std::vector<std::string> answers;
  // While this is set the host's answers are copied for the joining player. Later ones are
  // dropped, as copies would add to the count.
  bool joining = true;
  const hosting::Time now = qor::Clock::now();
  hosting::Host host(
      "M", kLocalHost, game_server.local(),
      [&](const Endpoint&, hosting::Bytes datagram) {
        if (joining) answers.emplace_back(qor::AsText(datagram));
      },
      now);
  host.SetIdentity(1, 2);
  std::vector<test::LinkClient> players;
  std::vector<std::string> packets;
  for (int i = 0; i < kPlayers; ++i) {
    const std::string ticket = std::to_string(i);
    host.Expect(ticket, {.name = "P"}, now);
    test::LinkClient& player = players.emplace_back(ticket);
    for (int step = 0; step < 4; ++step) {
      host.Datagram(qor::AsBytes(player.JoinDatagram()), {kLocalHost, uint16_t(1000 + i)}, now);
      for (const std::string& answer : std::exchange(answers, {})) player.Receive(answer);
    }
    // An infinite result keeps a failed join from passing for a host that allocates nothing.
    if (!player.joined()) return std::numeric_limits<double>::infinity();
    packets.push_back(player.GamePacket(std::string(100, 'x')));
  }
  joining = false;
  const std::string from_server = "\0\x64" + std::string(100, 'y');
  const auto relay_round = [&] {
    for (int i = 0; i < kPlayers; ++i)
      host.Datagram(qor::AsBytes(packets[i]), {kLocalHost, uint16_t(1000 + i)}, now);
    for (hosting::Peer& peer : host.peers()) peer.FromServer(qor::AsBytes(from_server));
  };
  // One uncounted round lets memory that is kept after its first use be set up. The 1000 counted
  // rounds of 24 players make 24000 packets each way.
  relay_round();
  const uint64_t before = bench::AllocationCount();
  for (int round = 0; round < 1000; ++round) relay_round();
  return static_cast<double>(bench::AllocationCount() - before);
}

const bench::Ratio kNoAllocation("allocations of 24000 game packets each way through the host",
                                 AllocationsOfRelaying, 0);

// 1 / 0.7 is about 1.43: at that ratio the tunnel carries 0.7 of the forwarder's packets in the
// same time.
const bench::Ratio kRatios[] = {
    {"tunnel's time a packet against a bare forwarder", "Tunnel/24", "BareForwarder/24", 1 / 0.7},
    {"tunnel's round trip against a bare forwarder", "Tunnel/1", "BareForwarder/1", 1.5},
};

}  // namespace
}  // namespace varnok
