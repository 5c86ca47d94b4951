// Parses a control-flow instruction of whichever form it has.
#pragma once

#include <cstdint>
#include <variant>

#include "qor/graphics/shader/instructions.h"

namespace qor::graphics {

// Holds no record for the two opcodes without an effect.
using ParsedControlFlow =
    std::variant<std::monostate, ParsedExecInstruction, ParsedLoopStartInstruction,
                 ParsedLoopEndInstruction, ParsedCallInstruction, ParsedReturnInstruction,
                 ParsedJumpInstruction, ParsedAllocInstruction>;

ParsedControlFlow ParseControlFlow(const ucode::ControlFlowInstruction& cf, uint32_t cf_index,
                                   xenos::ShaderType shader_type);

}  // namespace qor::graphics
