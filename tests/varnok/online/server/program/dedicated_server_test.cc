// The real program as a dedicated server of the sample title.
#include <gmock/gmock.h>

#include <list>

#include "qor/base/file.h"
#include "tests/support/online/link_client.h"
#include "tests/support/online/registry.h"
#include "tests/support/program/program.h"
#include "tests/support/python.h"
#include "tests/support/wait.h"
#include "varnok/online/net/server_datagrams.h"

namespace varnok {
namespace {

using testing::HasSubstr;

// Starts the real program in an installation of its own and follows it through its output, the
// files it writes and the requests its registry receives. The program is declared last, so it is
// destroyed before the installation it runs in.
class DedicatedServer : public testing::Test {
 protected:
  test::Program& Start(std::vector<std::string> flags) {
    flags.insert(flags.end(), {"--server", "--log_level=debug",
                               "--user_data_root=" + installation_.user_dir().native()});
    // The reference points into program_, so another Start would invalidate it.
    return program_.emplace(installation_, flags,
                            std::vector<std::string>{"VN_LOOPBACK_ADDR=" + host_});
  }

  const std::string host_ = test::OwnLoopbackAddress();
  const test::Installation installation_;
  std::optional<test::Program> program_;
};

TEST_F(DedicatedServer, RegistersAndCarriesOnlyItsPlayersPacketsToTheGameAndBack) {
  test::Registry registry(host_);
  const std::string listen = host_ + ":18300";
  const std::filesystem::path status = installation_.user_dir() / "status.json";
  test::Program& server =
      Start({"--vn_gm_backend=" + registry.address(), "--vn_gm_listen=" + listen,
             "--vn_gm_password=abc", "--vn_gm_status_file=" + status.native()});
  ASSERT_TRUE(server.WaitFor("sample: server socket mode 00000060 listens"));
  // With no time-out flags given, the game's own value is left as it is.
  ASSERT_TRUE(server.WaitFor("sample: server time-outs 180"));
  ASSERT_TRUE(test::WaitUntil([&] { return !registry.Requests("register").empty(); }));

  std::list<test::Player> players;
  for (const std::string name : {"Al", "Bo"}) {
    ASSERT_TRUE(
        test::WaitUntil([&] { return KnockMatch(listen, name, "abc") == KnockResult::kAccepted; }));
    registry.Push(
        fmt::format(R"({{"op": "join", "name": "{0}", "ticket": "{0}", "pid": 1}})", name));
    // The registry's message and the player's datagrams travel separately. Joining before this
    // line appears could show a ticket the host has not heard of.
    ASSERT_TRUE(server.WaitFor(name + " joins (PID 1)"));
    ASSERT_TRUE(players.emplace_back(*ParseAddress(listen), name).Join());
  }
  // Strangers beside the tunnel on the server's address and on another loopback address write to
  // the game's own port first, so the game, which echoes what it reads, would answer them first.
  const uint32_t address = *ParseIpv4(host_);
  // The second one is bound to the neighbouring loopback address, so it differs from the tunnel by
  // address and not just by port.
  const UdpSocket strangers[] = {*UdpSocket::Bind({address}), *UdpSocket::Bind({address - 1})};
  for (const UdpSocket& stranger : strangers)
    stranger.Send({address, 31003}, std::array<uint8_t, 4>{0, 2, 'h', 'i'});
  for (test::Player& player : players) player.Send(&player == &players.front() ? "one" : "two");
  // Both answers must be in before the strangers are looked at: the game reads their packets
  // first, so by then any echo to them would have been sent.
  EXPECT_EQ(players.front().Receive(), "one");
  EXPECT_EQ(players.back().Receive(), "two");
  std::array<uint8_t, 8> bytes;
  // No deadline is given, since nothing more is waited for; an empty result means that the game
  // never took the packet.
  for (const UdpSocket& stranger : strangers) EXPECT_FALSE(stranger.Receive(bytes));
  EXPECT_TRUE(test::WaitUntil([&] {
    const std::vector<std::string> sent = registry.Requests("status");
    // Earlier status messages may have gone out with fewer players, so only the newest one counts.
    return !sent.empty() && sent.back().ends_with(R"("names": ["Al", "Bo"]})");
  }));
  EXPECT_TRUE(test::WaitUntil([&] {
    return qor::ReadTextFile(status).value_or("").find("\"players\": 2") != std::string::npos;
  }));
  // Python reads the file as real JSON. This registry never said whether the server can be
  // reached, so the value is null, printed as None.
  EXPECT_EQ(test::RunPython("import json, sys\n"
                            "status = json.load(open(sys.argv[1]))\n"
                            "print(status['state'], status['players'], status['reachable'])",
                            {status.native()}),
            "registered 2 None\n");
}

TEST_F(DedicatedServer, PlaysItsMapsInTurn) {
  // Short rounds let the rotation go right round within the test. The file must be in place before
  // the program starts and reads it.
  installation_.Write("game/sample.txt", "round_seconds 0.5\nrestart_seconds 0.1\n");
  test::Program& server =
      Start({"--vn_map_rotation=wake,iwo", "--vn_round_end_delay=1",
             "--vn_server_loading_timeout=3", "--vn_server_ingame_timeout=500"});
  // The game's own are 600 and 120: the loading one is lowered to the least, the other kept.
  ASSERT_TRUE(server.WaitFor("sample: server time-outs 10.000 120.000"));
  ASSERT_TRUE(server.WaitFor("VN rotation: now Iwo Jima"));
  EXPECT_THAT(server.output(), HasSubstr("sample: server level Levels/Iwo"));
  // Seeing the first map's level for the second time shows that the rotation begins again after
  // its last map.
  EXPECT_TRUE(server.WaitFor("sample: server level Levels/Wake_island_s", 2));
  // The server plays on while the file is read, so either map may be the current one.
  EXPECT_THAT(installation_.Read("bin/user/current_map.txt"),
              testing::AnyOf("Wake Island\n", "Iwo Jima\n"));
}

}  // namespace
}  // namespace varnok
