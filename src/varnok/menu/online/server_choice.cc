/*
 * Filters, counts and sorts the registry's servers for the browser and picks one to join.
 * BrowserServers goes through the list once, counting each server before Passes decides whether it
 * is shown, then sorts the copies it kept. The two pickers scan in list order with a pointer to
 * the best so far and copy that server only at the end. No state is kept between calls.
 */
#include "varnok/menu/online/server_choice.h"

#include <algorithm>

#include "qor/base/text.h"

namespace varnok::menu {
namespace {

// Where an unknown ping sorts.
constexpr int kUnknownPing = 1 << 20;

bool IsFavourite(const ServerInfo& server, const std::vector<std::string>& favourites) {
  return std::ranges::find(favourites, FavouriteKey(server)) != favourites.end();
}

bool Passes(const ServerInfo& server, const BrowserQuery& query, bool favourite,
            std::string_view lower_search) {
  // The favourites tab ignores whether a server is official; for the others that flag must equal
  // whether the tab is the official one.
  if (query.tab == kTabFavourites ? !favourite : server.official != (query.tab == kTabOfficial))
    return false;
  if (query.has_players && server.players < 1) return false;
  if (query.not_full && IsFull(server)) return false;
  if (!query.region.empty() && server.region != query.region) return false;
  return lower_search.empty() ||
         qor::Contains(qor::ToLower(server.name + " " + server.map), lower_search);
}

int SortedPing(int ping) { return ping < 0 ? kUnknownPing : ping; }

}  // namespace

int ServerRate(int tick) { return tick == 60 || tick == 75 || tick == 100 ? tick : 30; }

bool IsFull(const ServerInfo& server) {
  return server.max_players > 0 && server.players >= server.max_players;
}

const std::string& FavouriteKey(const ServerInfo& server) {
  // Refers into the server, so the result must not outlive it.
  return server.address.empty() ? server.gid : server.address;
}

std::vector<ServerInfo> BrowserServers(const std::vector<ServerInfo>& servers,
                                       const BrowserQuery& query,
                                       const std::vector<std::string>& favourites,
                                       TabCounts* counts) {
  const std::string lower_search = qor::ToLower(query.search);
  TabCounts counted{};
  std::vector<ServerInfo> shown;
  for (const ServerInfo& server : servers) {
    const bool favourite = IsFavourite(server, favourites);
    ++counted[server.official ? kTabOfficial : kTabCommunity];
    // A favourite is counted twice, here and under official or community.
    counted[kTabFavourites] += favourite;
    if (Passes(server, query, favourite, lower_search)) shown.push_back(server);
  }
  std::ranges::stable_sort(shown, [&](const ServerInfo& a, const ServerInfo& b) {
    const int ping_a = SortedPing(a.ping), ping_b = SortedPing(b.ping);
    // Equal pings, two unknown ones included, fall through to the player count; servers level
    // there too keep their list order.
    if (query.sort_by_ping && ping_a != ping_b) return ping_a < ping_b;
    return a.players > b.players;
  });
  if (counts) *counts = counted;
  return shown;
}

std::vector<std::string> RegionChoices(const std::vector<ServerInfo>& servers) {
  std::vector<std::string> regions;
  for (const ServerInfo& server : servers) {
    if (!server.region.empty()) regions.push_back(server.region);
  }
  // unique drops only neighbouring repeats, so the sort must come first.
  std::ranges::sort(regions);
  regions.erase(std::unique(regions.begin(), regions.end()), regions.end());
  return regions;
}

std::string NextRegion(const std::vector<std::string>& choices, std::string_view current) {
  if (choices.empty()) return {};
  // The empty string is a stop in the cycle: with choices a and b it goes empty, a, b, empty. A
  // region that is not among the choices also leads back to empty.
  if (current.empty()) return choices.front();
  const auto at = std::ranges::find(choices, current);
  return at == choices.end() || at + 1 == choices.end() ? std::string() : *(at + 1);
}

std::optional<ServerInfo> QuickJoinPick(const std::vector<ServerInfo>& servers, int run_rate) {
  // Only 60 Hz counts apart here: the experimental rates are never picked.
  const auto at_run_rate = [&](const ServerInfo& server) {
    return (server.tick == 60 ? 60 : 30) == run_rate;
  };
  const ServerInfo* best = nullptr;
  for (const ServerInfo& server : servers) {
    if (IsExperimentalTick(server.tick) || server.players >= server.max_players) continue;
    if (!best) {
      best = &server;
    } else if (at_run_rate(server) != at_run_rate(*best)) {
      // The rate outweighs the crowd: in a 60 run, a 60 Hz server with 2 players replaces a 30 Hz
      // one with 20.
      if (at_run_rate(server)) best = &server;
    } else if (server.players > best->players) {
      best = &server;
    }
  }
  return best ? std::optional(*best) : std::nullopt;
}

std::optional<ServerInfo> BusiestWithRoom(const std::vector<ServerInfo>& servers) {
  if (servers.empty()) return std::nullopt;
  const ServerInfo* best = nullptr;
  for (const ServerInfo& server : servers) {
    if (server.players >= server.max_players) continue;
    // The strict comparison keeps the earlier of two equally busy servers.
    if (!best || server.players > best->players) best = &server;
  }
  return best ? *best : servers.front();
}

}  // namespace varnok::menu
