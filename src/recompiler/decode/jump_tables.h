#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "recompiler/decode/instruction.h"
#include "recompiler/input/program.h"

namespace recompiler {

// A bctr whose target was loaded from a table within its own function, or added to a word that
// was loaded as a table of offsets would be.
struct JumpTable {
  enum class Form {
    kAddresses,
    // The table holds offsets from its own address, which the compiler makes unless it is told to
    // make addresses. The search follows a bounded one to the code it leads to, but it gives no
    // cases: the translation does not dispatch on it.
    kOffsets,
    // The table holds offsets from another address, as a computed goto through offsets between
    // labels has them. No compiler option changes that, and it gives no cases either.
    kLabelOffsets,
    // A loaded word added to an address that the search cannot follow, as from a table of offsets
    // whose address is not known. It gives no cases either.
    kUnknownOffsets,
  };

  struct Case {
    uint32_t selector;
    uint32_t target;
  };

  uint32_t branch_address;
  // The instruction that multiplies the index by four. Empty where the index cannot be traced, as
  // when the compiler keeps the table's address where the search does not see it: the target in
  // the counter is then the selector.
  std::optional<uint32_t> scale_address;
  std::vector<Case> cases;
  Form form = Form::kAddresses;
};

// `code` is all of one function.
std::vector<JumpTable> FindJumpTables(const Program& program, std::span<const Instruction> code);

}  // namespace recompiler
