#pragma once

// The guest's byte-order modes, chosen at run time by a uint. Unknown modes change nothing.

#include "qor/graphics/spirv/value.h"

namespace qor::graphics::spirv {

// A xenos::Endian mode on a uint or on each word of a uint vector.
Value EndianSwap32Uint(Value value, Value endian);
// A xenos::Endian128 mode on a uint4.
Value EndianSwap128Uint4(Value value, Value endian);

}  // namespace qor::graphics::spirv
