/*
 * Gathers a module's variables in one forward pass and tells which opcodes belong ahead of the
 * debug section. The pass relies on the order SPIR-V prescribes: decorations come before types,
 * and a pointer type before the variables that use it. So what is said of a variable is already
 * known when its OpVariable is reached.
 */
#include "prismark/draw/shaders/spirv_module.h"

namespace prismark::spirv {

std::vector<Variable> FindVariables(std::span<const Instruction> instructions) {
  std::unordered_map<uint32_t, Variable> decorated;
  std::unordered_map<uint32_t, std::optional<uint32_t>> pointees;
  std::vector<Variable> variables;
  for (const Instruction& instruction : instructions) {
    if (instruction.Is(spv::OpDecorate, 4)) {
      Variable& target = decorated[instruction[1]];
      if (instruction[2] == spv::DecorationDescriptorSet) target.set = instruction[3];
      if (instruction[2] == spv::DecorationBinding) target.binding = instruction[3];
      if (instruction[2] == spv::DecorationLocation) target.location = instruction[3];
      if (instruction[2] == spv::DecorationBuiltIn) target.built_in = true;
    } else if (instruction.Is(spv::OpTypePointer, 4)) {
      pointees[instruction[1]] = instruction[3];
    } else if (instruction.Is(spv::OpVariable, 4)) {
      // An id without decorations gets a blank entry here, so its set, binding and location stay
      // unset rather than 0.
      Variable& variable = variables.emplace_back(decorated[instruction[2]]);
      variable.id = instruction[2];
      variable.storage_class = static_cast<spv::StorageClass>(instruction[3]);
      variable.pointee = pointees[instruction[1]];
    }
  }
  return variables;
}

bool IsPreamble(spv::Op opcode) {
  switch (opcode) {
    case spv::OpCapability:
    case spv::OpExtension:
    case spv::OpExtInstImport:
    case spv::OpMemoryModel:
    case spv::OpEntryPoint:
    case spv::OpExecutionMode:
    case spv::OpExecutionModeId:
      return true;
    default:
      return false;
  }
}

}  // namespace prismark::spirv
