#pragma once

#include <string>

namespace varnok::hosting {

// What the service tells the game that started this server, which reads it as a PrivateMatchStatus.
struct Status {
  // "no backend", "port in use", "refused", "registered" or "reconnecting".
  std::string state;
  std::string gid;
  std::string address;
  // The reason for the last failure.
  std::string why;
  std::string map;
  // As JSON: true, false, or null while the registry has not said.
  std::string reachable = "null";
  bool listed = false;
  int players = 0;
};

// Replaces the file that vn_gm_status_file names, if any. A failure leaves the old one.
void WriteStatus(const Status& status);

}  // namespace varnok::hosting
