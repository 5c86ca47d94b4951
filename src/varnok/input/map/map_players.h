// The other players of the match, as far as the local player may know of them. Any thread.
#pragma once

#include <cstdint>
#include <vector>

namespace varnok {

struct MapPlayer {
  uint32_t address = 0;
  // x and z are the ground plane.
  float x = 0, y = 0, z = 0;
  // Both 0 for one who stands.
  float motion_x = 0, motion_z = 0;
  bool enemy = false;
  bool squad_mate = false;
};

// An enemy is among them only while the game's own minimap shows him. Empty outside a match, and
// when the players could not be read for a second.
std::vector<MapPlayer> MapPlayers();

// At each pad read: reads the players anew when that is due, and forgets them outside a match.
void MapPlayersTick(const uint8_t* base, bool in_match);

}  // namespace varnok
