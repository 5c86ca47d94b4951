/*
 * Follows the big-endian surface pointers in the guest's device object and decodes the surface
 * behind each, with the colour slots 4 bytes apart, so that colour target 2 comes from
 * render_targets + 8.
 */
#include "prismark/capture/bound_surfaces.h"

#include "qor/base/byte_order.h"

namespace prismark {

BoundSurfaces ReadBoundSurfaces(const uint8_t* base, uint32_t device, const Profile& profile) {
  const auto read = [&](uint32_t offset, bool depth) {
    const uint32_t object = qor::LoadBE<uint32_t>(base + device + offset);
    return ReadSurface(base, object, depth, profile.object_layout);
  };
  BoundSurfaces surfaces;
  for (uint32_t i = 0; i < surfaces.color.size(); ++i) {
    surfaces.color[i] = read(profile.device_offsets.render_targets + 4 * i, /*depth=*/false);
  }
  surfaces.depth = read(profile.device_offsets.depth_stencil, /*depth=*/true);
  return surfaces;
}

}  // namespace prismark
