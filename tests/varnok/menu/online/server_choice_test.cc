// The browser's plain rules: which servers each tab shows, what quick play and direct connect
// pick, and what the settings file keeps of them.
#include "varnok/menu/online/server_choice.h"

#include <gmock/gmock.h>

#include "varnok/guest/menu_driver.h"
#include "varnok/menu/online/saved_servers.h"
#include "varnok/menu/online/transit_page.h"

namespace varnok::menu {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

std::vector<std::string> Gids(const std::vector<ServerInfo>& servers) {
  std::vector<std::string> gids;
  for (const ServerInfo& server : servers) gids.push_back(server.gid);
  return gids;
}

// The entries carry the edge cases: b is full and has no ping (-1), c states no address and no
// room, d and e state no region. "Wake" is in a's name but in b's map, and c is named "a" on map
// "b", so the search "a b" finds it only across the two fields.
const std::vector<ServerInfo> kListed{
    {.gid = "a",
     .name = "Wake Up",
     .address = "1.1.1.1:1",
     .map = "Iwo Jima",
     .players = 4,
     .max_players = 16,
     .official = true,
     .region = "de",
     .ping = 40},
    {.gid = "b",
     .name = "Night",
     .address = "1.1.1.2:1",
     .map = "Wake Island",
     .players = 16,
     .max_players = 16,
     .region = "gb",
     .ping = -1},
    {.gid = "c",
     .name = "a",
     .address = "",
     .map = "b",
     .players = 0,
     .max_players = 0,
     .region = "de",
     .ping = 0},
    {.gid = "d",
     .name = "Dawn",
     .address = "1.1.1.4:1",
     .map = "Coral Sea",
     .players = 4,
     .max_players = 8,
     .official = true,
     .ping = 5},
    {.gid = "e",
     .name = "Dusk",
     .address = "1.1.1.5:1",
     .map = "Guadalcanal",
     .players = 0,
     .max_players = 8,
     .ping = -1},
};

TEST(ServerChoice, EachTabFiltersSearchesAndSortsStably) {
  struct Case {
    BrowserQuery query;
    std::vector<std::string> gids;
  };
  // The default order is by players, most first. By ping the lowest comes first and -1 goes last,
  // so c with 0 leads b and e, which keep their order. The search ignores case, while the region
  // has to match exactly. A server with no room stated passes the not_full filter.
  const Case kCases[] = {
      {{.tab = kTabOfficial}, {"a", "d"}},
      // Equal players keep the registry's order; the favourite "c" stays on Community too.
      {{.tab = kTabCommunity}, {"b", "c", "e"}},
      {{.tab = kTabFavourites}, {"d", "c"}},
      {{.tab = kTabCommunity, .sort_by_ping = true}, {"c", "b", "e"}},
      {{.tab = kTabOfficial, .sort_by_ping = true}, {"d", "a"}},
      {{.tab = kTabCommunity, .has_players = true}, {"b"}},
      {{.tab = kTabCommunity, .not_full = true}, {"c", "e"}},
      {{.tab = kTabCommunity, .region = "de"}, {"c"}},
      {{.tab = kTabCommunity, .region = "DE"}, {}},
      {{.tab = kTabOfficial, .search = "WAKE"}, {"a"}},
      {{.tab = kTabCommunity, .search = "wake"}, {"b"}},
      {{.tab = kTabCommunity, .search = "a b"}, {"c"}},
  };
  // A favourite may be a gid, as for c, or an address, as for d. One that matches no listed server
  // is passed over.
  const std::vector<std::string> favourites{"c", "1.1.1.4:1", "gone"};
  for (const Case& c : kCases) {
    TabCounts counts{};
    EXPECT_THAT(Gids(BrowserServers(kListed, c.query, favourites, &counts)),
                ElementsAreArray(c.gids))
        << c.query.tab << " " << c.query.search << " " << c.query.region;
    // The counts belong to the whole list and ignore the filters, so they are the same for each
    // query. They add up to 7 for five servers because a favourite is counted in its own tab as
    // well.
    EXPECT_THAT(counts, ElementsAre(2, 3, 2));
  }
  EXPECT_THAT(RegionChoices(kListed), ElementsAre("de", "gb"));
  // The choice goes round: no region, then each in turn, and from the last back to none.
  EXPECT_EQ(NextRegion({"de", "gb"}, ""), "de");
  EXPECT_EQ(NextRegion({"de", "gb"}, "de"), "gb");
  EXPECT_EQ(NextRegion({"de", "gb"}, "gb"), "");
}

TEST(ServerChoice, QuickPlayPrefersTheRunsRateThenTheBusiest) {
  const auto server = [](std::string gid, int tick, int players, int max_players = 16) {
    return ServerInfo{.gid = gid, .players = players, .max_players = max_players, .tick = tick};
  };
  struct Case {
    std::vector<ServerInfo> servers;
    int run_rate;
    std::string picked;
  };
  // Only servers at the run's rate are picked here: at 60, b wins with 12 players although c has
  // 20. In the third case the one server at 30 is full, so there is no pick. In the fourth, the
  // 120 server counts as 30 and ties with b at 3 players, and the earlier one wins.
  const Case kCases[] = {
      {{server("a", 60, 10), server("b", 60, 12), server("c", 30, 20, 32)}, 60, "b"},
      {{server("a", 60, 10), server("b", 60, 12), server("c", 30, 20, 32)}, 30, "c"},
      {{server("a", 75, 1), server("b", 100, 1), server("c", 30, 16)}, 30, ""},
      // No room stated is no room here, though the browser calls it never full.
      {{server("a", 30, 0, 0), server("b", 30, 3), server("c", 120, 3)}, 30, "b"},
      {{}, 30, ""},
  };
  for (const Case& c : kCases) {
    const auto picked = QuickJoinPick(c.servers, c.run_rate);
    EXPECT_EQ(picked ? picked->gid : "", c.picked) << c.run_rate << " " << c.servers.size();
  }
  EXPECT_EQ(ServerRate(120), 30);
  EXPECT_EQ(ServerRate(75), 75);
  // The full server is passed over although it has the most players. If no server has room the
  // first is returned, where QuickJoinPick returns nothing.
  EXPECT_EQ(BusiestWithRoom({server("a", 30, 5), server("b", 30, 16), server("c", 30, 7)})->gid,
            "c");
  EXPECT_EQ(BusiestWithRoom({server("a", 30, 16), server("b", 30, 16)})->gid, "a");
}

TEST(SavedServers, DirectTextNamesAHostAndAPort) {
  struct Case {
    std::string_view text;
    std::string host;
    int port;
  };
  // Without a port 18300 is used. The last colon splits, so a host may contain one, and digits are
  // read up to the first other character. An empty host or a port outside 1 to 65535 gives no
  // target.
  const Case kCases[] = {{"203.0.113.24", "203.0.113.24", 18300},
                         {"203.0.113.24:18301", "203.0.113.24", 18301},
                         {"host.lan:7x", "host.lan", 7},
                         {"a:b:65535", "a:b", 65535},
                         {"203.0.113.24:0", "", 0},
                         {"203.0.113.24:70000", "", 0},
                         {"203.0.113.24:99999999999999", "", 0},
                         {":18300", "", 0}};
  for (const Case& c : kCases) {
    const auto target = ParseDirectText(c.text);
    EXPECT_EQ(target ? target->host : "", c.host) << c.text;
    // The port is compared only when there is a target; the 0 in the rejected rows is just a
    // filler.
    if (target) {
      EXPECT_EQ(target->port, c.port) << c.text;
    }
  }
  EXPECT_TRUE(IsDirectTextCharacter('-') && IsDirectTextCharacter('Z'));
  // Both marks are separators in the saved lists, so typed text must not contain them.
  EXPECT_FALSE(IsDirectTextCharacter(';') || IsDirectTextCharacter('|') ||
               IsDirectTextCharacter(U'é'));
}

TEST(SavedServers, TheSettingsFileKeepsNoStrangersLineOrHalfAKey) {
  const FavouriteChange added = ToggledFavourite({"1.1.1.1:1"}, "2.2.2.2:2");
  EXPECT_EQ(added.value, "1.1.1.1:1;2.2.2.2:2");
  EXPECT_TRUE(added.added);
  EXPECT_EQ(ToggledFavourite({"1.1.1.1:1", "2.2.2.2:2"}, "1.1.1.1:1").value, "2.2.2.2:2");
  // A key with a separator or a line break would be read back as something else, so the change has
  // no value and nothing should be stored.
  EXPECT_EQ(ToggledFavourite({}, "a;b").value, std::nullopt);
  EXPECT_EQ(ToggledFavourite({}, "a\nb").value, std::nullopt);
  // 100 keys of 9 characters and 99 separators make 999 characters.
  const std::vector<std::string> full(100, std::string(9, 'k'));
  EXPECT_EQ(ToggledFavourite(full, "new-key").value, std::nullopt)
      << "999 characters and one more key do not fit";

  // Each separator or line break in the name becomes a space, so a server's name cannot add an
  // entry or a settings line of its own. The address is already listed as "Twin"; that entry is
  // dropped and the new one goes to the front.
  const std::string recent =
      WithRecent({"Old|old.lan", "Twin|host:1", "Other|other:2"}, "New;|\ncvar.x = 1", "host:1");
  EXPECT_EQ(recent, "New   cvar.x = 1|host:1;Old|old.lan;Other|other:2");
  const std::vector<std::string> many(40, "Some server|203.0.113.24:18300");
  const std::string cut = WithRecent(many, "Newest", "a:1");
  EXPECT_LE(cut.size(), kLongestRecent);
  EXPECT_TRUE(cut.ends_with("|203.0.113.24:18300")) << "only whole entries are dropped";
  // The first bar splits an entry, so the rest belongs to the address.
  EXPECT_EQ(RecentName("a|b|c"), "a");
  EXPECT_EQ(RecentAddress("a|b|c"), "b|c");
}

TEST(Transit, TheStepsFollowTheDriversStage) {
  // Map names are matched exactly, with case and spacing, and -1 means no such map.
  EXPECT_EQ(MapIndexOf("Iwo Jima"), 2);
  EXPECT_EQ(MapIndexOf("iwo jima"), -1);
  EXPECT_EQ(MapIndexOf("Iwo  Jima"), -1);
  // Both tables are indexed by stage and need an entry for each one up to kStageLeaving. At the
  // menu the step is one lower than when starting, but not below 0: stage 5 gives 3 and 2, stage 2
  // gives 1 and 0.
  const int kStarting[] = {0, 0, 1, 1, 2, 3, 1, 1};
  const int kAtMenu[] = {0, 0, 0, 0, 1, 2, 0, 0};
  for (int stage = 0; stage <= static_cast<int>(kStageLeaving); ++stage) {
    EXPECT_EQ(JoinStep(stage, true), kStarting[stage]) << stage;
    EXPECT_EQ(JoinStep(stage, false), kAtMenu[stage]) << stage;
  }
}

}  // namespace
}  // namespace varnok::menu
