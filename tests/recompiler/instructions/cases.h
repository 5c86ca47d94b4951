/*
 * Reads a table of test cases out of guest memory, three words to a row, and collects the rows
 * until one whose routine is zero.
 */
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "qor/ppc/guest_memory.h"
#include "tests/support/guest/guest_machine.h"

namespace test {

struct InstructionCase {
  uint32_t routine;
  std::string_view text;
  uint32_t tag;
};

// A table that case_macros.S made.
inline std::vector<InstructionCase> ReadCases(const GuestMachine& machine, uint32_t table) {
  std::vector<InstructionCase> cases;
  for (;; table += 12) {
    const auto [routine, text, tag] =
        qor::ppc::LoadGuest<std::array<uint32_t, 3>>(machine.base, table);
    // Only the routine word marks the end, so a table must close with a zero there.
    if (routine == 0) return cases;
    cases.push_back({routine, qor::ppc::GuestString(machine.base, text, 200), tag});
  }
}

}  // namespace test
