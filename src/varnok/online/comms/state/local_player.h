#pragma once

#include <cstdint>
#include <optional>

namespace varnok::comms {

struct alignas(2) Allegiance {
  // 0 for unknown and for none.
  uint8_t team = 0;
  uint8_t squad = 0;

  bool operator==(const Allegiance&) const = default;
};

// From the game's record of the local player. Empty while there is none; a pointer that the game
// has left stale does no harm.
std::optional<Allegiance> ReadAllegiance(uint8_t* base);

}  // namespace varnok::comms
