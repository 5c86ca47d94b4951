/*
 * Keeps a current server list by asking the registry on a background thread, and answers single
 * requests on the caller's thread. Each round fetches, parses, perhaps pings, takes over earlier
 * pings and then publishes a new list under the mutex; the network work holds no lock. A published
 * list is replaced and not changed here, so a reader may go on using the pointer it got.
 * `Reserve`, `Find` and `ListAt` touch none of this shared state.
 */
#include "varnok/online/registry/server_list.h"

#include <algorithm>
#include <limits>

#include "qor/base/text.h"
#include "varnok/online/net/server_datagrams.h"
#include "varnok/online/registry/registry_request.h"

namespace varnok {
namespace {

constexpr std::chrono::seconds kCycle(5);

JsonLine ListRequest() { return JsonLine().Text("op", "list").Append(ClientFields()); }

int PlayersOnline(std::string_view answer, const std::vector<ServerInfo>& servers) {
  const std::string stated = JsonField(answer, "players_online");
  if (const int count = qor::LeadingInteger<int>(stated); !stated.empty() && count >= 0)
    return count;
  int64_t sum = 0;
  for (const ServerInfo& server : servers) sum += server.players;
  return std::clamp<int64_t>(sum, 0, std::numeric_limits<int>::max());
}

}  // namespace

// `Run` starts at once, so the members it uses must be declared before `thread_`.
ServerList::ServerList() : thread_([this](std::stop_token stop) { Run(stop); }) {}

ServerList::Servers ServerList::servers() const {
  std::lock_guard lock(mutex_);
  return servers_;
}

std::string ServerList::required_version() const {
  std::lock_guard lock(mutex_);
  return required_version_;
}

void ServerList::Refresh() {
  std::lock_guard lock(mutex_);
  // Set under the lock, so a request made during a fetch is kept: the wait finds it and returns at
  // once.
  refresh_ = true;
  refresh_asked_.notify_one();
}

void ServerList::Run(const std::stop_token& stop) {
  while (!stop.stop_requested()) {
    FetchAndPublish(stop);
    std::unique_lock lock(mutex_);
    // The 5 s count from the end of a fetch: one that takes 2 s puts the starts 7 s apart.
    refresh_asked_.wait_for(lock, stop, kCycle, [this] { return refresh_; });
    refresh_ = false;
  }
}

void ServerList::FetchAndPublish(const std::stop_token& stop) {
  std::string answer;
  const bool answered = RegistryRequest(ListRequest(), answer, {}, stop);
  // After a failure this may be a partial answer, whose complete objects are still listed, or
  // nothing, which publishes an empty list.
  std::vector<ServerInfo> fresh = ParseServers(answer);
  if (qor::Clock::now() < ping_until_.load() && !stop.stop_requested()) Ping(fresh);
  // After the sweep, so that new pings win, and before the lock, since `servers()` takes the mutex
  // itself.
  CarryPingsOver(*servers(), fresh);
  players_online_ = PlayersOnline(answer, fresh);

  std::lock_guard lock(mutex_);
  servers_ = std::make_shared<std::vector<ServerInfo>>(std::move(fresh));
  if (answered) required_version_ = JsonField(answer, "required_version");
  reachable_ = answered;
  // Last, so that whoever waits for a fresh list finds it in place.
  ++list_requests_;
}

void ServerList::Ping(std::vector<ServerInfo>& servers) {
  std::vector<std::optional<Endpoint>> addresses;
  for (const ServerInfo& server : servers) addresses.push_back(ParseAddress(server.address));
  const std::vector<int> pings = PingSweep(addresses, ++ping_sweep_);
  for (size_t i = 0; i < servers.size(); ++i) servers[i].ping = pings[i];
}

ServerList::Reservation ServerList::Reserve(std::string_view gid, std::string* required) {
  std::string answer;
  if (!RegistryRequest(JsonLine().Text("op", "reserve").Text("gid", gid).Append(ClientFields()),
                       answer)) {
    return Reservation::kRefused;
  }
  if (JsonField(answer, "op") == "outdated") {
    if (required) *required = JsonField(answer, "required");
    return Reservation::kOutdated;
  }
  return qor::Contains(answer, "reserved") ? Reservation::kHeld : Reservation::kRefused;
}

bool ServerList::Find(std::string_view host, int port, ServerInfo& out, std::string_view registry) {
  const std::optional<uint32_t> address = ResolveHost(host);
  if (!address) return false;
  JsonLine request;
  request.Text("op", "find").Text("address", FormatIpv4(*address)).Number("port", port);
  std::string answer;
  if (!RegistryRequest(request.Append(ClientFields()), answer, registry)) return false;
  const size_t start = answer.find(kListObjectOpening);
  if (start == answer.npos) return false;
  const std::string_view rest = std::string_view(answer).substr(start);
  const std::string_view object = LeadingJsonObject(rest);
  // Without a closing brace the rest of the answer is searched instead.
  out = ServerInfo::Parse(object.empty() ? rest : object);
  return !out.gid.empty() && !out.modern;
}

bool ServerList::ListAt(std::string_view host, std::vector<ServerInfo>& servers) {
  std::string answer;
  if (!RegistryRequest(ListRequest(), answer, RegistryAt(host))) return false;
  std::ranges::move(ParseServers(answer), std::back_inserter(servers));
  // Judged by the member and not by the count, so a host with an empty list is a success.
  return qor::Contains(answer, "\"servers\"");
}

}  // namespace varnok
