// The guest's piecewise-linear gamma and its small unsigned floats.
#pragma once

#include <cstdint>

#include "qor/graphics/guest/program_export.h"

namespace qor::graphics::xenos {

// Both clamp their argument to 0..1.
QOR_PROGRAM_EXPORT float PWLGammaToLinear(float gamma);
QOR_PROGRAM_EXPORT float LinearToPWLGamma(float linear);

// 7e3 colour: 7 bits of mantissa under 3 of exponent, up to 31.875. Higher bits are ignored.
QOR_PROGRAM_EXPORT float Float7e3To32(uint32_t f10);

// 20e4 depth: 20 bits of mantissa under 4 of exponent, up to just below 2. Values outside that
// range saturate, and NaN gives 0.
QOR_PROGRAM_EXPORT uint32_t Float32To20e4(float f32, bool round_to_nearest_even);
QOR_PROGRAM_EXPORT float Float20e4To32(uint32_t f24);

}  // namespace qor::graphics::xenos
