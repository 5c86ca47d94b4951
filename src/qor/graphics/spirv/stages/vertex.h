#pragma once

// A guest vertex shader as a vertex, tessellation evaluation or compute shader.

#include "qor/graphics/spirv/context.h"

namespace qor::graphics::spirv {

// Bits of Shader::writes_point_size_edge_kill.
inline constexpr uint32_t kWritesPointSize = 0b001;
inline constexpr uint32_t kWritesVertexKill = 0b100;

// The stage's inputs and outputs. Interpolators take dense locations in ascending order, and the
// point size or point coordinates the location after them.
void StartVertexOrTessEvalShaderBeforeMain(Context& ctx);

// What the guest program finds when it starts: zeros, and its index or tessellation coordinates.
void StartVertexOrTessEvalShaderInMain(Context& ctx);
// Zeros in the registers and interpolators, and no point size or kill.
void ClearVertexRegistersAndOutputs(Context& ctx);

// Turns the guest's position into the host's, and writes the outputs that derive from it.
void CompleteVertexOrTessEvalShaderInMain(Context& ctx);

}  // namespace qor::graphics::spirv
