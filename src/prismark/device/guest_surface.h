#pragma once

#include <array>
#include <cstdint>

#include "prismark/profile/object_layout.h"
#include "prismark/profile/profile.h"
#include "qor/base/bits.h"

namespace prismark {

// A surface of the guest's on-chip frame memory, as its object describes it.
struct GuestSurface {
  uint32_t address = 0;           // Of the object; 0: no surface.
  uint32_t surface_info = 0;      // Laid out as RB_SURFACE_INFO.
  uint32_t color_depth_info = 0;  // Laid out as RB_COLOR_INFO or RB_DEPTH_INFO.
  uint32_t width = 0, height = 0;
  bool depth = false;

  uint32_t pitch() const { return qor::Bits(surface_info, 0, 14); }
  // Log2 of the samples of a pixel.
  uint32_t msaa() const { return qor::Bits(surface_info, 16, 2); }
  uint32_t edram_base() const { return qor::Bits(color_depth_info, 0, 12); }
  uint32_t format() const { return qor::Bits(color_depth_info, 16, 4); }

  bool operator==(const GuestSurface&) const = default;
};

// `base` is the guest memory base. Object 0 gives the empty surface.
GuestSurface ReadSurface(const uint8_t* base, uint32_t object, bool depth,
                         const ObjectLayout& layout);

struct BoundSurfaces {
  std::array<GuestSurface, 4> color;
  GuestSurface depth;

  bool operator==(const BoundSurfaces&) const = default;
};

// What the game's device object has bound just now. `base` is the guest memory base.
BoundSurfaces ReadBoundSurfaces(const uint8_t* base, uint32_t device, const Profile& profile);

}  // namespace prismark
