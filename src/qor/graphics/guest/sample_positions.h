// Where the host's samples lie, by host sample number: x and y from the pixel's centre, in
// sixteenths of a pixel.
#pragma once

#include <cstdint>

namespace qor::graphics::draw_util {

inline constexpr int8_t kD3D10StandardSamplePositions2x[2][2] = {{4, 4}, {-4, -4}};
inline constexpr int8_t kD3D10StandardSamplePositions4x[4][2] = {
    {-2, -6}, {6, -2}, {-6, 2}, {2, 6}};

}  // namespace qor::graphics::draw_util
