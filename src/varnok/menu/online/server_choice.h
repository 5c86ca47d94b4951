// Which of the registry's servers the browser shows and quick play picks. Plain rules over
// `ServerInfo` records, without a window.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "varnok/online/registry/server_info.h"

namespace varnok::menu {

enum BrowserTab { kTabOfficial, kTabCommunity, kTabFavourites, kTabLan, kTabDirect, kTabCount };

inline constexpr std::array<std::string_view, kTabCount> kTabNames{
    "Official", "Community", "Favourites", "LAN", "Direct connect"};

// The rate that a server plays at: 60, 75 or 100 as they are, anything else 30.
int ServerRate(int tick);
// 75 and 100 are still being tried out.
constexpr bool IsExperimentalTick(int tick) { return tick == 75 || tick == 100; }
// A server with no stated room is never full.
bool IsFull(const ServerInfo& server);
// What the favourites hold of a server: its address, or its gid when it has none.
const std::string& FavouriteKey(const ServerInfo& server);

// What the player has chosen to see.
struct BrowserQuery {
  bool operator==(const BrowserQuery&) const = default;

  int tab = kTabOfficial;
  bool sort_by_ping = false;
  bool has_players = false;
  bool not_full = false;
  // A region code; empty for all.
  std::string region;
  std::string search;
};

// The official, community and favourite servers of the whole list, before any filter.
using TabCounts = std::array<int, 3>;

// The servers of tabs 0 to 2, filtered, searched and stably sorted, with the counts.
std::vector<ServerInfo> BrowserServers(const std::vector<ServerInfo>& servers,
                                       const BrowserQuery& query,
                                       const std::vector<std::string>& favourites,
                                       TabCounts* counts);

// The regions that the list names, each once, in byte order.
std::vector<std::string> RegionChoices(const std::vector<ServerInfo>& servers);
// The region after `current` among the choices: none goes to the first, the last to none.
std::string NextRegion(const std::vector<std::string>& choices, std::string_view current);

// The server that quick play joins at a run of that rate: never an experimental or full one,
// rather one at the run's rate, then the busiest, then the earliest.
std::optional<ServerInfo> QuickJoinPick(const std::vector<ServerInfo>& servers, int run_rate);
// Of a host's own list: the busiest that has room, else the first.
std::optional<ServerInfo> BusiestWithRoom(const std::vector<ServerInfo>& servers);

}  // namespace varnok::menu
