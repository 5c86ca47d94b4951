/*
 * Decodes the big-endian surface objects that the guest's device points to into plain host values,
 * which can be kept and compared without going back to guest memory.
 */
#include "prismark/device/guest_surface.h"

#include "qor/base/byte_order.h"

namespace prismark {

GuestSurface ReadSurface(const uint8_t* base, uint32_t object, bool depth,
                         const ObjectLayout& layout) {
  if (object == 0) return {};
  const auto word = [&](uint32_t offset) {
    // The sum is cut to 32 bits before it meets the base, so it wraps as a guest address does.
    return qor::LoadBE<uint32_t>(base + static_cast<uint32_t>(object + offset));
  };
  // One word packs both sizes, stored less one: a width field of 1279 means 1280.
  const uint32_t size = word(layout.size);
  return {.address = object,
          .surface_info = word(layout.surface_info),
          .color_depth_info = word(layout.color_depth_info),
          .width = qor::Bits(size, layout.width_shift, layout.width_bits) + 1,
          .height = qor::Bits(size, layout.height_shift, layout.height_bits) + 1,
          .depth = depth};
}

BoundSurfaces ReadBoundSurfaces(const uint8_t* base, uint32_t device, const Profile& profile) {
  const auto read = [&](uint32_t offset, bool depth) {
    const uint32_t object = qor::LoadBE<uint32_t>(base + device + offset);
    return ReadSurface(base, object, depth, profile.object_layout);
  };
  BoundSurfaces surfaces;
  for (uint32_t i = 0; i < surfaces.color.size(); ++i) {
    // An unbound target becomes the empty surface, so the others keep their slots.
    surfaces.color[i] = read(profile.device_offsets.render_targets + 4 * i, /*depth=*/false);
  }
  surfaces.depth = read(profile.device_offsets.depth_stencil, /*depth=*/true);
  return surfaces;
}

}  // namespace prismark
