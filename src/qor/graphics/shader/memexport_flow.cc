// Follows written export data registers along every path until an alloc or the end exports them.
#include <vector>

#include "qor/graphics/shader/shader.h"

namespace qor::graphics {
namespace {

using ucode::CfOpcode;

// Whether data that is pending at the instruction is still pending at the one after it.
bool CarriesDataToNext(const ucode::ControlFlowInstruction& cf) {
  switch (cf.opcode()) {
    case CfOpcode::kExecEnd:
    case CfOpcode::kReturn:
    case CfOpcode::kAlloc:
      return false;
    case CfOpcode::kCondJmp:
      return !cf.As<ucode::ControlFlowCondJmpInstruction>().is_unconditional;
    default:
      return true;
  }
}

}  // namespace

void Shader::PropagateMemExportData() {
  for (uint32_t i = 0; i < cf_memexport_info_.size(); ++i) {
    // Returns are not followed, so a call stands for every write that its subroutine might make.
    const uint8_t registers = program().control_flow(i).opcode() == CfOpcode::kCondCall
                                  ? memexport_data_written_
                                  : cf_memexport_info_[i].written_by_clause;
    if (registers) PropagateMemExportDataFrom(i, registers);
  }
}

void Shader::PropagateMemExportDataFrom(uint32_t start_index, uint8_t registers) {
  std::vector<uint32_t> unvisited{start_index};
  const auto reach = [&](uint32_t index) {
    uint8_t& written_before = cf_memexport_info_[index].written_before;
    if (!(registers & ~written_before)) return;
    written_before |= registers;
    unvisited.push_back(index);
  };
  while (!unvisited.empty()) {
    const uint32_t index = unvisited.back();
    unvisited.pop_back();
    const ucode::ControlFlowInstruction cf = program().control_flow(index);
    if (ucode::EndsShader(cf.opcode())) memexport_data_written_before_end_ |= registers;
    if (const auto target = cf.target(); target && *target < cf_instruction_count()) reach(*target);
    if (!CarriesDataToNext(cf)) continue;
    if (index + 1 < cf_instruction_count()) {
      reach(index + 1);
    } else {
      memexport_data_written_before_end_ |= registers;
    }
  }
}

}  // namespace qor::graphics
