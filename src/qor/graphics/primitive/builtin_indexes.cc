/*
 * Sizes and writes the fixed index patterns: strips set apart by a reset index, then fans and
 * quads as triangle lists.
 */
#include "qor/graphics/primitive/builtin_indexes.h"

namespace qor::graphics {

BuiltinIndexes::BuiltinIndexes(bool expand_points, bool expand_rectangles, bool fans, bool quads)
    : fan_triangle_count_(fans ? kMaxGuestVertices - 2 : 0),
      quad_count_(quads ? kMaxGuestVertices / 4 : 0) {
  // Points need a strip per vertex, 65535 in all, which also covers the 21845 strips that
  // rectangles need.
  if (expand_points) {
    strip_count_ = kMaxGuestVertices;
  } else if (expand_rectangles) {
    strip_count_ = kMaxGuestVertices / 3;
  }
}

void BuiltinIndexes::Fill(void* buffer) const {
  auto* wide = static_cast<uint32_t*>(buffer);
  for (uint32_t strip = 0; strip < strip_count_; ++strip) {
    // Strip 1 adds UINT32_MAX, 4, 5, 6, 7; strip 0 has no separator, hence 5 * count - 1 indexes.
    if (strip != 0) *wide++ = UINT32_MAX;
    for (uint32_t corner = 0; corner < 4; ++corner) *wide++ = 4 * strip + corner;
  }
  auto* narrow = reinterpret_cast<uint16_t*>(wide);
  for (uint32_t triangle = 0; triangle < fan_triangle_count_; ++triangle) {
    // The last triangle is 65532, so the highest index is 65534 and fits 16 bits.
    for (const uint32_t index : {triangle + 1, triangle + 2, 0u}) *narrow++ = index;
  }
  for (uint32_t quad = 0; quad < quad_count_; ++quad) {
    for (const uint32_t corner : {0, 1, 2, 0, 2, 3}) *narrow++ = 4 * quad + corner;
  }
}

}  // namespace qor::graphics
