#pragma once

#include <cstdint>
#include <vector>

#include "recompiler/decode/instruction.h"
#include "recompiler/input/program.h"

namespace recompiler {

// One bit for each of 32 pieces of guest state, such as the upper words of the general registers
// or the flags of the condition register.
using StateSet = uint32_t;

inline constexpr StateSet kAllState = ~StateSet{0};

// What one instruction does to the pieces.
struct StateFlow {
  // Read whatever follows.
  StateSet read = kAllState;
  // They reach the pieces of `written`, and matter only where one of those does.
  StateSet passed = 0;
  // Replaced.
  StateSet written = 0;
};

// For each instruction of `code`, the pieces that nothing after it observes: on every way on they
// are replaced before a call, a return, a jump through the counter or anything else that reads
// them. Such a piece may be left with any value.
std::vector<StateSet> FindUnobservedState(const Routine& routine,
                                          const std::vector<Instruction>& code,
                                          StateFlow (*flow_of)(const Instruction& in));

}  // namespace recompiler
