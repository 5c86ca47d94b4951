/*
 * Runs the program as a server with short rounds and follows its log from the opened socket to a
 * level of the rotation and an exit with code 0.
 */
#include <gmock/gmock.h>
#include <unistd.h>

#include "tests/support/program/program.h"
#include "varnok/online/net/endpoint.h"

namespace varnok {
namespace {

TEST(Server, PlaysTheRotation) {
  // The process id picks the loopback address, so that runs side by side do not meet: id 5 gives
  // 0x7F400005, or 127.64.0.5.
  const uint32_t address = 0x7F400000 + getpid() % 0x3FFFFF;
  const test::Installation installation;
  installation.Replace("game/sample.txt", "round_seconds 0.3\nrestart_seconds 0.1");
  test::Program server(installation,
                       {"--server", "--log_level=debug", "--vn_tick_rate=60",
                        "--vn_map_rotation=wake,iwo", "--vn_round_end_delay=0.5"},
                       {"VN_LOOPBACK_ADDR=" + FormatIpv4(address)});
  ASSERT_TRUE(server.WaitFor("sample: server socket mode 00000060 listens"));
  EXPECT_TRUE(server.WaitFor("sample: server time-outs 180.000 30.000"));
  EXPECT_TRUE(server.WaitFor("sample: tick rate 60"));
  EXPECT_TRUE(server.WaitFor("(lr 8232F1BC): held"));
  EXPECT_TRUE(server.WaitFor("sample: server level Levels/Iwo_Jima_s"));
  EXPECT_EQ(server.Close(), 0);
}

}  // namespace
}  // namespace varnok
