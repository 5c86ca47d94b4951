/*
 * Turns the registry's list text into `ServerInfo` records. `ParseServers` cuts the answer into
 * one view per server, `Parse` looks up the members by name and moves the tags out of the
 * description into flags, and servers of the modern mode are dropped. The records own their text,
 * so the answer may go afterwards. `CarryPingsOver` works on two finished lists and joins them by
 * gid.
 */
#include "varnok/online/registry/server_info.h"

#include <unordered_map>

#include "qor/base/text.h"
#include "varnok/online/net/json_line.h"

namespace varnok {
namespace {

void TakeDescriptionTags(ServerInfo& server) {
  // `rest` looks into the description, so the erasure must come last. "[locked] [player host]
  // Duel" sets both flags; 4 of its 27 characters remain, so the first 23 go.
  std::string_view rest = server.description;
  for (;;) {
    rest = qor::TrimStart(rest, " ");
    if (qor::ConsumePrefix(rest, "[player host]")) {
      server.player_host = true;
    } else if (qor::ConsumePrefix(rest, "[locked]")) {
      server.locked = true;
    } else {
      break;
    }
  }
  server.description.erase(0, server.description.size() - rest.size());
}

}  // namespace

ServerInfo ServerInfo::Parse(std::string_view list_object) {
  const auto text = [&](const char* name) { return JsonField(list_object, name); };
  const auto number = [&](const char* name) { return qor::LeadingInteger<int>(text(name)); };
  ServerInfo server{.gid = text("gid"),
                    .name = text("name"),
                    .address = text("address"),
                    .map = text("map"),
                    .modern = text("mode") == "modern",
                    .players = number("players"),
                    .max_players = number("max_players"),
                    .description = text("description"),
                    .next_map = text("next_map"),
                    .official = text("official") == "true",
                    .region = text("region"),
                    .tick = number("tick")};
  TakeDescriptionTags(server);
  return server;
}

std::vector<ServerInfo> ParseServers(std::string_view answer) {
  const std::vector<std::string_view> objects = CutJsonObjects(answer, kListObjectOpening);
  std::vector<ServerInfo> servers;
  servers.reserve(objects.size());
  for (const std::string_view object : objects) {
    ServerInfo server = ServerInfo::Parse(object);
    if (!server.modern) servers.push_back(std::move(server));
  }
  return servers;
}

void CarryPingsOver(const std::vector<ServerInfo>& earlier, std::vector<ServerInfo>& servers) {
  // The keys are views of the gids in `earlier`, which must outlive this map.
  std::unordered_map<std::string_view, int> pings(earlier.size());
  for (const ServerInfo& server : earlier) pings[server.gid] = server.ping;
  for (ServerInfo& server : servers) {
    const auto known = pings.find(server.gid);
    // A ping just measured wins over the earlier one.
    if (server.ping < 0 && known != pings.end()) server.ping = known->second;
  }
}

}  // namespace varnok
