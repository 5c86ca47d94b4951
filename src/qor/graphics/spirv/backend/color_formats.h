#pragma once

// Between a float4 colour and the one or two EDRAM words of a sample. The format is chosen at run
// time by a value of `edram_rt_format_flags`; an unknown one counts as 32-bit float.

#include <array>

#include "qor/graphics/spirv/value.h"

namespace qor::graphics::spirv {

// The second word means nothing in a 32-bit format.
using SampleWords = std::array<Value, 2>;

// Channels that the format lacks read as 0, and alpha as 1.
Value FSI_UnpackColor(const SampleWords& words, Value format_flags);
SampleWords FSI_ClampAndPackColor(Value color, Value format_flags);

}  // namespace qor::graphics::spirv
