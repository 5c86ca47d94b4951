// What the server browser keeps between frames, in the menu's one record of this type. UI thread
// only, but for the records that a worker thread shares.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "varnok/menu/online/server_choice.h"
#include "varnok/online/registry/server_list.h"

namespace varnok::menu {

// The servers that the scan of the local network found. A scan's thread holds it too.
struct LanScan {
  std::mutex mutex;
  std::vector<ServerInfo> servers;
  std::atomic<bool> busy = false;
};

// One lookup of a typed address, shared with its thread. The thread fills `found` before it sets
// `state`, and the panel reads `found` only after it has seen a state other than kLooking.
struct DirectLookup {
  enum State { kLooking = 0, kOnMainBackend = 1, kNowhere = 2, kOnOwnBackend = 3 };

  std::atomic<int> state = kLooking;
  ServerInfo found;
  // The text as it was when the player pressed connect.
  std::string typed;
};

// The shown list of tabs 0 to 2, kept until the registry's list, the query or the favourites
// change, so that a frame costs the same for a long list as for a short one.
struct ShownServers {
  // The registry's list, and its regions.
  ServerList::Servers source;
  std::vector<std::string> regions;

  bool made = false;
  ServerList::Servers made_from;
  BrowserQuery query;
  std::string favourites;
  std::vector<ServerInfo> servers;
  TabCounts counts{};
};

struct BrowserState {
  BrowserQuery query;
  bool search_typing = false;
  int selected = 0;
  float scroll = 0;
  int last_clicked = -1;
  double last_click_at = -100;
  std::string toast;
  double toast_at = -100;
  ShownServers shown;

  std::shared_ptr<LanScan> lan_scan = std::make_shared<LanScan>();
  double lan_scan_at = -100;

  std::string direct_text;
  std::string direct_message;
  bool keys_active = false;
  bool keys_letters = false;
  int key_index = 0;
  // Null when no lookup runs.
  std::shared_ptr<DirectLookup> lookup;
};

}  // namespace varnok::menu
