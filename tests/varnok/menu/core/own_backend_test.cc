// The move of a run onto a server's own backend, against the stand-in registry.
#include <fmt/format.h>

#include <thread>

#include "tests/support/menu/menu_test.h"
#include "tests/support/online/registry.h"
#include "tests/support/wait.h"
#include "varnok/online/net/socket.h"

namespace varnok::menu {
namespace {

using namespace std::chrono_literals;

// A game server that answers pings and nothing else.
class PingAnswerer {
 public:
  std::string address() const { return FormatAddress(socket_.local()); }

 private:
  void Answer(const std::stop_token& stop) const {
    uint8_t buffer[256];
    while (!stop.stop_requested()) {
      const auto ping = socket_.Receive(buffer, DeadlineIn(10ms));
      if (!ping) continue;
      const std::string text(qor::AsText(ping->bytes));
      if (text.starts_with("VNRXPING"))
        socket_.Send(ping->from, qor::AsBytes("VNRXPONG" + text.substr(8)));
    }
  }

  const UdpSocket socket_ = *UdpSocket::Bind({kLocalHost});
  std::jthread thread_{[this](const std::stop_token& stop) { Answer(stop); }};
};

class OwnBackendTest : public test::MenuTest {
 protected:
  const std::string host_ = test::OwnLoopbackAddress();
  test::Registry registry_{host_, 18250};
};

TEST_F(OwnBackendTest, TheBackendsServersComeWithTheirPings) {
  const PingAnswerer server;
  registry_.Answer("list", fmt::format(R"({{"op": "list", "servers": [{{"gid": "1", "name": )"
                                       R"("Own", "address": "{}", "map": "Wake Island", )"
                                       R"("players": 1, "max_players": 16, "tick": 30}}]}})",
                                       server.address()));
  Create();
  menu->UseOwnBackend(host_);
  // Without the browser open, only the lists fetched in the next 12 s are pinged.
  EXPECT_TRUE(test::WaitUntil([&] {
    const ServerList::Servers servers = menu->server_list.servers();
    return !servers->empty() && servers->front().ping >= 0;
  }));
}

}  // namespace
}  // namespace varnok::menu
