/*
 * Declares the step that emits SPIR-V for one parsed ALU instruction.
 */
#pragma once

#include "qor/graphics/shader/instructions.h"
#include "qor/graphics/spirv/context.h"

namespace qor::graphics::spirv {

void ProcessAluInstruction(Context& ctx, const ParsedAluInstruction& alu, uint8_t pending_eM);

}  // namespace qor::graphics::spirv
