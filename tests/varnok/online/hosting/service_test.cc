/*
 * Runs the hosting service on a thread of its own against a registry kept by the test, and watches
 * it through the status file, the log and the requests the registry received. The service's pauses
 * follow a manual clock, so a test decides whether time passes while it waits. Players knock, are
 * announced by the registry, join, and then exchange packets with a socket in the game server's
 * place. Two further tests cover a registry link that cannot send and the switch to loopback for
 * one's own match.
 */
#include "varnok/online/hosting/service.h"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <sys/socket.h>

#include <list>

#include "qor/base/file.h"
#include "qor/base/text.h"
#include "tests/support/log_capture.h"
#include "tests/support/online/link_client.h"
#include "tests/support/online/registry.h"
#include "tests/support/python.h"
#include "tests/support/scoped_state.h"
#include "tests/support/wait.h"
#include "varnok/online/hosting/registry_link.h"
#include "varnok/online/net/server_datagrams.h"
#include "varnok/online/private_match/private_match.h"

namespace varnok::hosting {
namespace {

using namespace std::chrono_literals;

class HostingService : public testing::Test {
 protected:
  HostingService() {
    qor::CreateFolders(user_ / "private_match");
    NotePrivateMatchPaths({}, user_.path());
  }

  void Start() {
    service_ = std::jthread([](std::stop_token stop) {
      // The fields are the maps, the current map, the next map and the tick rate, as the
      // registration and the status message below show.
      Serve([] { return GameInfo{{"A", "B", "A"}, "A", "B", 60}; }, stop);
    });
  }
  // Lets the service's pauses pass until the condition holds.
  bool Until(const std::function<bool()>& condition) {
    // The clock moves 20 ms after each failed look and stands still once the condition holds.
    // WaitUntil alone leaves it standing, which the tests use where a pause must not end.
    return test::WaitUntil([&] {
      if (condition()) return true;
      clock_.Advance(20ms);
      return false;
    });
  }
  bool UntilState(std::string_view state) {
    return Until([&] { return ReadPrivateMatchStatus().state == state; });
  }

  const std::string host_ = test::OwnLoopbackAddress();
  const Endpoint listen_ = *ParseAddress(host_ + ":18300");
  const test::TempDir user_;
  test::ManualClock clock_;
  test::LogCapture log_;
  // Optional, so that a test can take the registry away while the service runs.
  std::optional<test::Registry> registry_{std::in_place, host_, 18250};
  test::ScopedEnv loopback_{"VN_LOOPBACK_ADDR", host_};
  test::ScopedFlag flags_[3] = {
      {"vn_gm_backend", registry_->address()},
      {"vn_gm_listen", FormatAddress(listen_)},
      {"vn_gm_status_file", (user_ / "private_match/status.json").native()}};
  // Declared last and so destroyed first: the thread is asked to stop and joined while the clock,
  // log, registry and flags it uses still exist.
  std::jthread service_;
};

TEST_F(HostingService, RegistersAdmitsAndRelaysEachPlayerAsASenderOfItsOwn) {
  const test::ScopedFlag name("vn_gm_name", "Café \"1\" 🎖\xFF"),
      password("vn_gm_password", "abc"), region("vn_gm_region", "123456789012345é");
  const UdpSocket game_server = *UdpSocket::Bind({listen_.address, 31003});
  // Two lines in one write: the second must not wait for more to come.
  registry_->Answer(
      "register",
      "{\"op\": \"registered\", \"gid\": \"1\"}\n{\"op\": \"reachable\", \"ok\": true}");
  Start();
  // WaitUntil, not Until: with the clock standing still, a service that paused before reading the
  // second line would not get here.
  ASSERT_TRUE(test::WaitUntil([] { return ReadPrivateMatchStatus().reachable == "true"; }));
  EXPECT_EQ(
      registry_->Requests("register").at(0),
      R"({"op": "register", "name": "Caf\u00e9 \"1\" \ud83c\udf96\u00ff", "port": 18300, "map": "A", "max_players": 24, )"
      R"("mode": "classic", "version": "0.4.6.2", "region": "123456789012345", "tick": 60, )"
      R"("description": "[locked] ", "maps": ["A", "B", "A"], "listed": false, "address": [")" +
          host_ + "\", 18300]}");

  std::vector<uint16_t> sender_ports;
  std::list<test::Player> players;
  for (const std::string player : {"Al", "Bo"}) {
    ASSERT_TRUE(test::WaitUntil([&] {
      return KnockMatch(FormatAddress(listen_), player, "abc") == KnockResult::kAccepted;
    }));
    registry_->Push(
        fmt::format(R"({{"op": "join", "name": "{0}", "ticket": "{0}", "pid": 1}})", player));
    // The host must know the ticket before the client shows it, so the join waits for this log
    // line.
    ASSERT_TRUE(test::WaitUntil([&] { return log_.Has(player + " joins (PID 1)"); }));
    ASSERT_TRUE(players.emplace_back(listen_, player).Join());
    players.back().Send(player);
    uint8_t buffer[64];
    const auto packet = game_server.Receive(buffer, DeadlineIn(60s)).value();
    sender_ports.push_back(packet.from.port);
    // Sent straight to the socket that carries this player's packets, and ahead of the game
    // server's echo. If it were passed on, the player would receive it first.
    UdpSocket::Bind()->Send(packet.from, qor::AsBytes("\1\1 from a stranger"));
    game_server.Send(packet.from, packet.bytes);
    EXPECT_EQ(players.back().Receive(), player);
  }
  EXPECT_NE(sender_ports[0], sender_ports[1]);
  // Eve has not knocked, so the registry's word alone does not let her in.
  registry_->Push(R"({"op": "join", "name": "Eve", "ticket": "e"})");
  EXPECT_TRUE(
      test::WaitUntil([&] { return log_.Has("Eve joins, but showed no password: not let in"); }));

  // The status message waits for the clock, which has stood still since the service started.
  clock_.Advance(5s);
  ASSERT_TRUE(test::WaitUntil([&] {
    return ReadPrivateMatchStatus().players == 2 && !registry_->Requests("status").empty();
  }));
  EXPECT_EQ(
      registry_->Requests("status").at(0),
      R"({"op": "status", "players": 2, "map": "A", "next_map": "B", "names": ["Al", "Bo"]})");
  test::RunPython("import json, sys; assert json.load(open(sys.argv[1]))['listed'] is True",
                  {user_ / "private_match/status.json"});
}

TEST_F(HostingService, ReportsEachTroubleAndTriesAgain) {
  std::optional<UdpSocket> squatter = UdpSocket::Bind(listen_);
  registry_->Answer("register", "garbage");
  Start();
  EXPECT_TRUE(UntilState("port in use"));
  // The port is free again, but the service notices only after its pause, so Until has to move the
  // clock.
  squatter.reset();
  EXPECT_TRUE(Until([&] { return log_.Has("did not answer the registration"); }));
  registry_->Answer("register", R"({"op": "refused", "why": "full"})");
  EXPECT_TRUE(UntilState("refused"));
  EXPECT_EQ(ReadPrivateMatchStatus().why, "full");
  registry_->Answer("register", "");
  clock_.Advance(30s);
  EXPECT_TRUE(UntilState("registered"));

  registry_->DropLinks();
  // The clock stands still here so that the service stays in this state; moving it could let the
  // next attempt succeed before the state is read.
  EXPECT_TRUE(test::WaitUntil([] { return ReadPrivateMatchStatus().state == "reconnecting"; }));
  EXPECT_TRUE(UntilState("registered"));
  registry_.reset();
  EXPECT_TRUE(UntilState("no backend"));
}

// A registry that has gone away, or that reads nothing more, costs the service its link and no
// more: neither the process nor its players.
TEST(RegistryLink, ASendThatCannotGoOutFailsInTime) {
  const qor::UniqueFd listener(socket(AF_INET, SOCK_STREAM, 0));
  sockaddr_in address{.sin_family = AF_INET, .sin_addr = {htonl(kLocalHost)}};
  socklen_t size = sizeof(address);
  ASSERT_TRUE(bind(listener.get(), reinterpret_cast<sockaddr*>(&address), size) == 0 &&
              listen(listener.get(), 2) == 0 &&
              getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &size) == 0);
  const std::string registry = FormatAddress({kLocalHost, ntohs(address.sin_port)});
  const JsonLine line = JsonLine().Text("op", "status").Text("padding", std::string(1 << 20, 'x'));

  std::optional<Link> stuck = Link::Connect(registry, {});
  ASSERT_TRUE(stuck);
  // Accepted but never read, so the buffers between the two ends fill up. A hundred lines of over
  // 1 MiB each cannot fit in them, and Send must report failure instead of blocking for good.
  const qor::UniqueFd unread(accept(listener.get(), nullptr, nullptr));
  int sent = 0;
  while (sent < 100 && stuck->Send(line)) ++sent;
  EXPECT_LT(sent, 100);

  std::optional<Link> closed = Link::Connect(registry, {});
  ASSERT_TRUE(closed);
  qor::UniqueFd(accept(listener.get(), nullptr, nullptr)).Close();
  // The first sends may still succeed, since the kernel takes the bytes before it learns that the
  // other end is closed. Later ones would raise SIGPIPE and end the process if it were not
  // suppressed.
  EXPECT_TRUE(test::WaitUntil([&] { return !closed->Send(JsonLine().Text("op", "status")); }));
  EXPECT_FALSE(closed->Send(JsonLine().Text("op", "status")));
}

TEST(PrivateMatch, TheGameReachesItsOwnMatchThroughLoopback) {
  const Endpoint match{0xCB007118, 18300};
  SetSelfHostedAddress(match);
  Endpoint address = match, other_port{match.address, 1};
  // One variable makes the round trip: sending turns the match's address into loopback with the
  // port kept, and receiving turns it back. The same host with another port is left alone.
  EXPECT_TRUE(SelfHostedSend(address) && address == (Endpoint{kLocalHost, 18300}));
  EXPECT_TRUE(SelfHostedReceive(address) && address == match);
  EXPECT_FALSE(SelfHostedSend(other_port));
  StopPrivateMatch();
  // The address again equals the match's, so only the stop can explain that it is no longer
  // changed.
  EXPECT_FALSE(SelfHostedSend(address));
}

}  // namespace
}  // namespace varnok::hosting
