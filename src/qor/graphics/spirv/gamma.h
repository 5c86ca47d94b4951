#pragma once

// The console's piecewise-linear gamma curve: four straight segments between 10-bit linear and
// 8-bit encoded values. Both directions take a float or a float vector, normalised to 0..1;
// `is_clamped` says that the caller knows it to lie in that range.

#include "qor/graphics/spirv/value.h"

namespace qor::graphics::spirv {

Value PWLGammaToLinear(Value value, bool is_clamped);
Value LinearToPWLGamma(Value value, bool is_clamped);

}  // namespace qor::graphics::spirv
