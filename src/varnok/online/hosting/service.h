#pragma once

#include <functional>
#include <stop_token>
#include <string>
#include <vector>

namespace varnok::hosting {

// What the registry is told of the game that the server runs. Maps are given by title.
struct GameInfo {
  std::vector<std::string> rotation;
  // Empty when unknown.
  std::string map;
  std::string next_map;
  int tick_rate = 30;
};

// The hosting service, on the calling thread: registers the match as the vn_gm_ flags describe it,
// serves its players, and tries again whenever the registry is lost. It returns only on a stop
// request, or when vn_gm_listen is no address.
void Serve(const std::function<GameInfo()>& describe_game, std::stop_token stop = {});

}  // namespace varnok::hosting
