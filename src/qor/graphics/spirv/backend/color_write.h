#pragma once

#include <cstdint>

#include "qor/graphics/spirv/context.h"

namespace qor::graphics::spirv {

// Blends and packs a float4 into the covered samples of a colour target, under its write mask. Only
// correct inside the interlock.
void WriteColorToEdram(const Context& ctx, uint32_t target, Value color);

}  // namespace qor::graphics::spirv
