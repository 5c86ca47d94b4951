// What the join keeps between its gates: the server that each question is about, and the password
// that was just accepted. The menu's one record of this type.
#pragma once

#include <string>

#include "varnok/online/registry/server_info.h"

namespace varnok::menu {

class GameMenu;

inline constexpr int kLongestPassword = 24;
// How long "Connect anyway" stays out of reach.
inline constexpr double kExperimentalCountdown = 5;

struct JoinGates {
  ServerInfo password_server;
  std::string password;
  std::string password_message;

  ServerInfo experimental_server;
  double experimental_at = 0;

  ServerInfo tick_server;
  ServerInfo own_backend_server;

  // The gid, "@" and the address of the locked server whose password was right; for one join.
  std::string unlocked_key;
};

// The password gate's name for a server.
std::string UnlockKey(const ServerInfo& server);

// The join toast of the browser.
void ShowJoinToast(GameMenu& menu, std::string text);

}  // namespace varnok::menu
