#pragma once

// The guest's unsigned small floats: 7e3 colour (7-bit mantissa, 3-bit exponent, up to 31.875) and
// 20e4 depth. The conversions are exact integer arithmetic and serve any builder. Encoders take a
// float or its bits and return the code in the low bits of a uint; decoders read the code that
// starts at bit `shift` of a uint.

#include <cstdint>

#include "qor/graphics/spirv/value.h"

namespace qor::graphics::spirv {

// `value` lies in 0..31.875 and is not NaN. Rounds to nearest even.
Value PreClampedFloat32To7e3(Value value);
Value UnclampedFloat32To7e3(Value value);
Value Float7e3To32(Value packed, uint32_t shift, bool result_as_uint);

// With remapping, the float is half of the guest depth. `value` lies in 0..1, or 0..0.5 with
// remapping, and is not NaN.
Value PreClampedDepthTo20e4(Value value, bool round_to_nearest_even, bool remap_from_0_to_0_5);
Value Depth20e4To32(Value packed, uint32_t shift, bool remap_to_0_to_0_5, bool result_as_uint);

}  // namespace qor::graphics::spirv
