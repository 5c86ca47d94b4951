// Encodes the instructions of a clause. The bit positions are written out here and are not taken
// from the records that read microcode, so that each side checks the other.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "sample/shader_assembler/statement.h"

namespace sample::assembler {

struct Instruction {
  std::array<uint32_t, 3> words = {};
  bool is_fetch = false;
  bool is_serialized = false;
  bool changes_predicate = false;
};

// Both are empty when the mnemonic is not of their kind. `coissued` may be null.
std::optional<Instruction> EncodeAlu(Statement& statement, Statement* coissued);
std::optional<Instruction> EncodeFetch(Statement& statement);

}  // namespace sample::assembler
