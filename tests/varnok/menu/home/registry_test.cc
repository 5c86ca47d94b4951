// The home page against the stand-in registry: the join on a server's own backend after a restart,
// and Quick Play.
#include "tests/support/online/registry.h"

#include <fmt/format.h>

#include "tests/support/menu/menu_test.h"
#include "tests/support/wait.h"
#include "varnok/menu/home/home.h"

namespace varnok::menu {
namespace {

// Runs the home page against a registry on a loopback address. Starting the game just raises a
// counter, so a test can tell whether a join went through, and how often.
class HomeRegistryTest : public test::MenuTest {
 protected:
  // The flag must name the registry's host before Create makes the menu that asks it.
  HomeRegistryTest() { qor::cvar::SetFlagByName("vn_online_host", host_); }

  void StartWithServers(std::string_view servers) {
    // The servers are JSON objects already joined by commas, and no text gives an empty list. The
    // answer is set before the menu exists, so that its first request finds it.
    registry_.Answer("list", fmt::format(R"({{"op": "list", "servers": [{}]}})", servers));
    Create("player_name = Ada\n");
    menu->launcher.mode = true;
    menu->launcher.start_game = [this] { ++games_started; };
  }
  [[nodiscard]] bool FramesUntil(const std::function<bool()>& condition) {
    // A frame is drawn before each look, so that the menu can act on what has arrived since the
    // last one.
    return test::WaitUntil([&] {
      ui.RunFrames();
      return condition();
    });
  }

  // Declared before registry_, which is built from it.
  const std::string host_ = test::OwnLoopbackAddress();
  test::Registry registry_{host_, 18250};
  int games_started = 0;
};

// Both listen on port 7777 and have room, but First comes first in the list and Second has more
// players, 9 to 3. A join by port and Quick Play therefore pick different servers.
constexpr std::string_view kTwoOnOnePort =
    R"({"gid": "1", "name": "First", "address": "10.0.0.1:7777", "map": "Iwo Jima", )"
    R"("players": 3, "max_players": 16, "official": true, "tick": 30}, )"
    R"({"gid": "2", "name": "Second", "address": "10.0.0.2:7777", "map": "Iwo Jima", )"
    R"("players": 9, "max_players": 16, "official": true, "tick": 30})";

TEST_F(HomeRegistryTest, AfterARestartTheFirstServerOnThatPortIsJoined) {
  StartWithServers(kTwoOnOnePort);
  menu->UseOwnBackend(host_);
  menu->own_backend.join = "7777";
  Show(Page::kLauncherHome);
  ASSERT_TRUE(FramesUntil([&] { return menu->own_backend.join.empty(); }));
  EXPECT_TRUE(log.Has(fmt::format(
      "VN browser: on the backend at {}: joining First as asked before the restart", host_)));
  EXPECT_EQ(games_started, 1) << "the join starts the game";
  EXPECT_EQ(menu->join.name, "First");
}

TEST_F(HomeRegistryTest, AServerThatIsNotListedIsGivenUpAfterTwentyFiveSeconds) {
  StartWithServers(kTwoOnOnePort);
  menu->UseOwnBackend(host_);
  menu->own_backend.join = "7778";
  Show(Page::kLauncherHome);
  // The menu's clock stands while the first list is fetched and its servers are pinged.
  ASSERT_TRUE(test::WaitUntil([&] { return menu->server_list.list_requests() > 0; }));
  // 20 s falls short of the limit of 25 s, and 20 + 6 = 26 s passes it.
  ui.RunFor(std::chrono::seconds(20));
  EXPECT_EQ(menu->own_backend.join, "7778");
  ui.RunFor(std::chrono::seconds(6));
  EXPECT_EQ(menu->own_backend.join, "");
  EXPECT_EQ(menu->notice.text,
            "That server is not on its backend's list any more. Open the server browser to see "
            "what is.");
  EXPECT_EQ(games_started, 0);
}

TEST_F(HomeRegistryTest, QuickPlayJoinsTheFeaturedServerOnceTheListIsThere) {
  StartWithServers(kTwoOnOnePort);
  Show(Page::kLauncherHome);
  ASSERT_TRUE(FramesUntil([&] { return menu->server_list.list_requests() > 0; }));
  Tap(kPadA);
  EXPECT_TRUE(log.Has("VN menu: Quick Play"));
  EXPECT_EQ(menu->join.name, "Second") << "the busier one";
  EXPECT_EQ(games_started, 1);
}

TEST_F(HomeRegistryTest, QuickPlayOnAnEmptyListSaysThatNoServerHasRoom) {
  StartWithServers("");
  Show(Page::kLauncherHome);
  Tap(kPadA);
  EXPECT_EQ(menu->notice.text, "Looking for a server...");
  // A zero marks the search as over; until then the notice still says that it is looking.
  ASSERT_TRUE(FramesUntil([&] { return menu->quick_join.until == 0; }));
  EXPECT_EQ(menu->notice.text,
            "No server has room right now. Try again in a moment, or open the server browser.");
  EXPECT_EQ(games_started, 0);
}

}  // namespace
}  // namespace varnok::menu
