#pragma once

#include "qor/graphics/spirv/context.h"

namespace qor::graphics::spirv {

// Fills r0 and r1 for a vertex shader that runs as a compute shader only for its memory export: one
// invocation for each vertex of the draw, or for each corner of its patches.
void StartMemoryExportComputeShader(Context& ctx);

}  // namespace qor::graphics::spirv
