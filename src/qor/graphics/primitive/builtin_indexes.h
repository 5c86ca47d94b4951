#pragma once

#include <cstddef>
#include <cstdint>

namespace qor::graphics {

// The layout and contents of the buffer of fixed index patterns, each long enough for the largest
// draw and present only when the host needs it.
class BuiltinIndexes {
 public:
  static constexpr uint32_t kMaxGuestVertices = 65535;

  BuiltinIndexes() = default;
  BuiltinIndexes(bool expand_points, bool expand_rectangles, bool fans, bool quads);

  // The 32-bit indexes that draw `count` separate strips of four vertices.
  static constexpr uint32_t StripIndexCount(uint32_t count) {
    return count == 0 ? 0 : 5 * count - 1;
  }

  // In bytes. The strips come first; the fans and the quads have 16-bit indexes.
  static constexpr size_t kStripsOffset = 0;
  size_t fans_offset() const { return StripIndexCount(strip_count_) * sizeof(uint32_t); }
  size_t quads_offset() const { return fans_offset() + fan_triangle_count_ * 3 * sizeof(uint16_t); }
  size_t size() const { return quads_offset() + quad_count_ * 6 * sizeof(uint16_t); }

  // Writes size() bytes.
  void Fill(void* buffer) const;

 private:
  uint32_t strip_count_ = 0;
  uint32_t fan_triangle_count_ = 0;
  uint32_t quad_count_ = 0;
};

}  // namespace qor::graphics
