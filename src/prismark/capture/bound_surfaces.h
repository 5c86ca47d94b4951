#pragma once

#include <array>
#include <cstdint>

#include "prismark/device/guest_surface.h"
#include "prismark/profile/profile.h"

namespace prismark {

struct BoundSurfaces {
  std::array<GuestSurface, 4> color;
  GuestSurface depth;

  bool operator==(const BoundSurfaces&) const = default;
};

// What the game's device object has bound just now. `base` is the guest memory base.
BoundSurfaces ReadBoundSurfaces(const uint8_t* base, uint32_t device, const Profile& profile);

}  // namespace prismark
