#pragma once

#include <string>
#include <string_view>

#include "recompiler/decode/instruction.h"

namespace recompiler {

// Appends `statements` to `text` with each `$name` replaced by that operand of the instruction.
// False when a name is no operand.
bool AppendWithOperands(std::string& text, std::string_view statements, const Instruction& in);

// The expression for a bit of the condition register, 0 (cr0.lt) to 31 (cr7.so).
std::string ConditionFlag(uint32_t bit);

}  // namespace recompiler
