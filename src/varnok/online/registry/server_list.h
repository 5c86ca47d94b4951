#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "qor/base/clock.h"
#include "varnok/online/registry/server_info.h"

namespace varnok {

// The registry's game servers, which a thread of its own fetches about every five seconds for as
// long as the object lives. No member function waits for the network; the static ones all do.
class ServerList {
 public:
  // Never null and never changed: a new list is a new pointer.
  using Servers = std::shared_ptr<const std::vector<ServerInfo>>;

  enum class Reservation { kHeld = 0, kRefused = 1, kOutdated = 2 };

  ServerList();

  // Empty after a request without an answer.
  Servers servers() const;
  // From the last answered request; empty when the registry requires none.
  std::string required_version() const;
  bool reachable() const { return reachable_; }
  int players_online() const { return players_online_; }
  // Counts the requests, answered or not, whose outcome has been published.
  uint64_t list_requests() const { return list_requests_; }

  // Asks for the list now, or again as soon as the request under way has ended.
  void Refresh();
  // The servers are pinged with each list that is fetched before that time.
  void PingUntil(qor::Clock::time_point time) { ping_until_ = time; }

  // Asks for a place on the server. When this program is too old, `required` gets the version.
  static Reservation Reserve(std::string_view gid, std::string* required = nullptr);
  // Looks a server up by its host and port, at the flags' registry when `registry` is empty. True
  // when `out` is then one that can be joined.
  static bool Find(std::string_view host, int port, ServerInfo& out,
                   std::string_view registry = {});
  // Appends the servers of the registry on that host. False when it gives no list.
  static bool ListAt(std::string_view host, std::vector<ServerInfo>& servers);

 private:
  void Run(const std::stop_token& stop);
  void FetchAndPublish(const std::stop_token& stop);
  void Ping(std::vector<ServerInfo>& servers);

  mutable std::mutex mutex_;
  std::condition_variable_any refresh_asked_;
  bool refresh_ = false;
  Servers servers_ = std::make_shared<std::vector<ServerInfo>>();
  std::string required_version_;

  std::atomic<bool> reachable_ = false;
  std::atomic<int> players_online_ = 0;
  std::atomic<uint64_t> list_requests_ = 0;
  std::atomic<qor::Clock::time_point> ping_until_{};
  uint32_t ping_sweep_ = 0;
  std::jthread thread_;
};

}  // namespace varnok
