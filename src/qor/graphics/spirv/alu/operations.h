// The two halves of an ALU instruction. Each carries out its side effects and gives its value, or
// none; storing results is left to the caller, so that both halves read the registers as they were.
#pragma once

#include <cstdint>

#include "qor/graphics/shader/instructions.h"
#include "qor/graphics/spirv/context.h"

namespace qor::graphics::spirv {

// The result's used components, or one float for all of them.
Value ProcessVectorAluOperation(Context& ctx, const ParsedAluInstruction& instruction,
                                uint8_t pending_eM);
// Computed even when nothing is written, since it becomes the previous scalar.
Value ProcessScalarAluOperation(Context& ctx, const ParsedAluInstruction& instruction,
                                uint8_t pending_eM);

}  // namespace qor::graphics::spirv
