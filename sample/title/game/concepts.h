// Each tick the pad is mapped, through the bindings of the player's seat, into what it means.
#pragma once

#include "sample/title/game/pad.h"
#include "sample/title/game/players.h"

namespace sample {

enum class Seat : uint32_t { kOnFoot, kDriver, kGunner, kPilot, kBombardier };

// The first eight are analog.
enum Concept : uint32_t {
  kThrottle = 0,
  kSideways = 1,
  kZoom = 2,
  kLookYaw = 4,
  kPitch = 5,
  kYaw = 6,
  kFire = 7,
  kEnterOrLeave = 8,
  kChangeSeat = 9,
  kJump = 10,
  kSprint = 11,
  kReload = 12,
  kSwitchWeapon = 13,
  kConceptCount,
};

struct Concepts {
  Gap<0, 0x8> gap_1;
  float analog[8] = {};
  Gap<0x28, 0x78> gap_2;
  // A bit for each analog concept that the seat binds, and for each other one that is down.
  uint64_t bits = 0;
  float tick_length = 0;
  Gap<0x84, 0x9C> gap_3;
  uint32_t entry = 0;
  uint64_t bits_before = 0;

  bool IsDown(Concept which) const { return static_cast<uint32_t>(bits) >> which & 1; }
  bool WentDown(Concept which) const {
    return static_cast<uint32_t>(bits & ~bits_before) >> which & 1;
  }
};
static_assert(offsetof(Concepts, entry) == 0x9C);

const Concepts& MapLocalPad(const Pad& pad, Seat seat);

}  // namespace sample
