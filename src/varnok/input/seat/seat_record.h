// Which seat the local player sits in, as the game's mapping of his pad last showed it. The
// mapping hook writes it once a tick; any thread reads it.
#pragma once

#include <cstdint>
#include <optional>

namespace varnok {

enum class SeatKind : int32_t {
  kNone = 0,
  kOnFoot = 1,
  kPlanePilot = 2,
  kDriver = 3,
  kGunner = 4,
  kBombers = 5,
};

struct SeatInfo {
  // Grows with every change of seat, so that it serves as the key of the current one.
  uint32_t changes = 0;
  // The control scheme of what the player controls: 3 for planes, 2 for driven vehicles.
  uint32_t scheme = 0;
  uint32_t controllable = 0;
  uint32_t class_id = 0;
  // 0 on foot.
  uint32_t vehicle = 0;
  uint32_t seat = 0;
  uint32_t analog_bindings = 0;
  bool throttle = false;
  bool fire = false;
  SeatKind kind = SeatKind::kNone;
};

// A record counts for 0.2 s after it was stored. Without one `info` is left as it is.
bool LocalSeat(SeatInfo& info);
std::optional<SeatInfo> LocalSeat();
bool BomberSeat();
const char* SeatKindName(SeatKind kind);

// Stores the seat that the mapping shows now, with its count of changes filled in. Returns the
// record when it is a change worth a log line.
std::optional<SeatInfo> StoreSeat(SeatInfo seen);

}  // namespace varnok
