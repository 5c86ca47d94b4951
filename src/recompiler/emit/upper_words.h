#pragma once

#include <cstdint>
#include <vector>

#include "recompiler/decode/instruction.h"
#include "recompiler/emit/observation.h"
#include "recompiler/input/program.h"

namespace recompiler {

// For each instruction of `code`, the general registers (r0 in bit 0) whose upper words nothing
// after it can observe: on every way on, the register is replaced whole or read only through its
// low word before a call, a return or anything else that may look at the whole context. A form may
// then leave any value in such an upper word, which lets it use the host's 32-bit operations.
std::vector<StateSet> FindUnobservedUpperWords(const Routine& routine,
                                               const std::vector<Instruction>& code);

}  // namespace recompiler
