#pragma once

// What surrounds the guest program in a module.

#include <cstdint>
#include <vector>

#include "qor/graphics/spirv/context.h"

namespace qor::graphics::spirv {

// Declares everything, emits the stage's prologue and leaves the build point where the guest
// program begins.
void StartModule(Context& ctx);

// Emits the stage's epilogue and the entry point, and returns the module's words as bytes.
std::vector<uint8_t> CompleteModule(Context& ctx);

}  // namespace qor::graphics::spirv
