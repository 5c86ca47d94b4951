#pragma once

// Rectangle lists without a geometry stage. The guest gives three corners of each rectangle; each
// of its four host vertices runs the guest program for all three, finds the right angle, and
// outputs one of them or the corner opposite that angle.

#include "qor/graphics/spirv/context.h"

namespace qor::graphics::spirv {

void DeclareRectangleVariables(Context& ctx);

// After the guest program, inside the main loop: keeps this run's outputs, then continues the loop
// for the next guest vertex or, after the last, writes the host vertex.
void CompleteRectangleVertex(Context& ctx);

}  // namespace qor::graphics::spirv
