// The menu's side of a match that the player's own PC hosts. This platform starts none, but follows
// one that reports itself. Any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "varnok/online/net/endpoint.h"

namespace varnok {

struct PrivateMatchOptions {
  // Short names, as vn_map_rotation takes them.
  std::vector<std::string> maps;
  bool upnp = false;
  std::string name;
  bool lan = false;
  bool listed = false;
  // 0 lets UPnP choose.
  uint16_t port = 0;
  int tick = 30;
  std::string password;
};

// The hosting server's status file; all empty while there is none.
struct PrivateMatchStatus {
  bool running = false;
  std::string state;
  std::string gid;
  std::string address;
  std::string map;
  std::string why;
  // "true", "false", or "null" while the registry has not said.
  std::string reachable;
  int players = 0;
  uint16_t port = 0;
};

void NotePrivateMatchPaths(const std::filesystem::path& game_dir,
                           const std::filesystem::path& user_dir);

// False, with the reason in `error` when that is not null.
bool StartPrivateMatch(const PrivateMatchOptions& options, std::string* error);
void StopPrivateMatch();
PrivateMatchStatus ReadPrivateMatchStatus();

// The address offered for a hosted LAN match; empty on this platform.
std::string LanAddress();
// False when vn_lan_backend asks for services that this platform lacks.
bool StartLanBackend();

// While this is set, the game reaches that public address through 127.0.0.1 and does not notice. An
// address or port of 0 clears it.
void SetSelfHostedAddress(const Endpoint& match);
// For the game's socket calls. Each is true when it has rewritten the address.
bool SelfHostedSend(Endpoint& destination);
bool SelfHostedReceive(Endpoint& source);

}  // namespace varnok
