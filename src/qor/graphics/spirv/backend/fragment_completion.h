#pragma once

#include "qor/graphics/spirv/context.h"

namespace qor::graphics::spirv {

// What the guest's render backend does with a pixel shader's exports and the host pipeline cannot:
// on host render targets the kill, the alpha tests, colour scaling, gamma and float24 depth; with
// the interlock, everything.
void CompleteFragmentShaderInMain(Context& ctx);

}  // namespace qor::graphics::spirv
