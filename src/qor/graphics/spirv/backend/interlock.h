#pragma once

// The render backend inside the fragment shader. The host draws without attachments, and the shader
// tests, blends and packs into the EDRAM buffer itself, while the fragment shader interlock orders
// overlapping fragments. Every invocation begins and ends the interlock exactly once, outside all
// selections.

#include "qor/graphics/spirv/context.h"

namespace qor::graphics::spirv {

// Before the guest program: the variables for its exports and, if possible, the depth and stencil
// test.
void StartInterlockBackend(Context& ctx);
void CompleteInterlockBackend(Context& ctx);

}  // namespace qor::graphics::spirv
