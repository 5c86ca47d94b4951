#pragma once

#include <vector>

#include "recompiler/decode/instruction.h"
#include "recompiler/emit/observation.h"
#include "recompiler/input/program.h"

namespace recompiler {

// For each instruction of `code`, the condition-register flags (bit 4 * field + flag, where lt,
// gt, eq and so are 0 to 3, as in a branch's condition) that nothing after it observes: every way
// on replaces them by a compare before a branch tests them or the context is handed on. A compare
// then leaves such flags unwritten.
std::vector<StateSet> FindUnobservedConditionFlags(const Routine& routine,
                                                   const std::vector<Instruction>& code);

}  // namespace recompiler
