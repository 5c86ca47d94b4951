#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace varnok {

// One game server, as the registry lists it. Every text is a stranger's.
struct ServerInfo {
  static ServerInfo Parse(std::string_view list_object);

  std::string gid;
  std::string name;
  // "a.b.c.d:port" of its UDP port.
  std::string address;
  std::string map;
  // A mode that this program cannot join.
  bool modern = false;
  int players = 0;
  int max_players = 0;
  // Without the tags at its start.
  std::string description;
  std::string next_map;
  bool official = false;
  std::string region;
  int tick = 0;
  // In milliseconds; -1 until measured.
  int ping = -1;
  bool player_host = false;
  bool locked = false;
};

// What each server's object in an answer begins with.
inline constexpr std::string_view kListObjectOpening = "{\"gid\"";

// The servers of a list answer that this program can join, in its order.
std::vector<ServerInfo> ParseServers(std::string_view answer);

// Gives each server without a ping the one that `earlier` has for its gid.
void CarryPingsOver(const std::vector<ServerInfo>& earlier, std::vector<ServerInfo>& servers);

}  // namespace varnok
