#pragma once

#include <cstdint>

namespace prismark {

inline constexpr uint32_t kUnknownOffset = UINT32_MAX;

// The byte offsets of the fields of the guest's texture and surface objects.
struct ObjectLayout {
  uint32_t fetch_constant = kUnknownOffset;
  uint32_t surface_info = kUnknownOffset;
  uint32_t color_depth_info = kUnknownOffset;
  uint32_t size = kUnknownOffset;
  // Where the size word holds the width and the height, each minus one.
  uint8_t width_shift = 0;
  uint8_t width_bits = 0;
  uint8_t height_shift = 0;
  uint8_t height_bits = 0;
};

}  // namespace prismark
