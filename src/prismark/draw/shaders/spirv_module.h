#pragma once

#include <optional>
#include <unordered_map>
#include <vector>

#include "prismark/draw/shaders/spirv_words.h"

namespace prismark::spirv {

// The variables of a module, in its order, with what their types and decorations say of them.
struct Variable {
  uint32_t id = 0;
  spv::StorageClass storage_class{};
  std::optional<uint32_t> pointee;
  std::optional<uint32_t> set;
  std::optional<uint32_t> binding;
  std::optional<uint32_t> location;
  bool built_in = false;
};

std::vector<Variable> FindVariables(std::span<const Instruction> instructions);

// Whether the instruction belongs before a module's debug section.
bool IsPreamble(spv::Op opcode);

}  // namespace prismark::spirv
