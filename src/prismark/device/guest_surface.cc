#include "prismark/device/guest_surface.h"

#include "qor/base/byte_order.h"

namespace prismark {

GuestSurface ReadSurface(const uint8_t* base, uint32_t object, bool depth,
                         const ObjectLayout& layout) {
  if (object == 0) return {};
  const auto word = [&](uint32_t offset) {
    return qor::LoadBE<uint32_t>(base + static_cast<uint32_t>(object + offset));
  };
  const uint32_t size = word(layout.size);
  return {.address = object,
          .surface_info = word(layout.surface_info),
          .color_depth_info = word(layout.color_depth_info),
          .width = qor::Bits(size, layout.width_shift, layout.width_bits) + 1,
          .height = qor::Bits(size, layout.height_shift, layout.height_bits) + 1,
          .depth = depth};
}

}  // namespace prismark
