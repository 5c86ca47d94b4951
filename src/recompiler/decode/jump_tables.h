#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "recompiler/decode/instruction.h"
#include "recompiler/input/program.h"

namespace recompiler {

// A bctr whose target was loaded from a table within its own function.
struct JumpTable {
  struct Case {
    uint32_t selector;
    uint32_t target;
  };

  uint32_t branch_address;
  // The instruction that multiplies the index by four. Empty where the index cannot be traced, as
  // when the compiler spills the table's address: the target in the counter is then the selector.
  std::optional<uint32_t> scale_address;
  std::vector<Case> cases;
  // The table holds offsets from its own address, which the compiler makes unless it is told to
  // make addresses. Such a table has no cases.
  bool holds_offsets = false;
};

// `code` is all of one function.
std::vector<JumpTable> FindJumpTables(const Program& program, std::span<const Instruction> code);

}  // namespace recompiler
