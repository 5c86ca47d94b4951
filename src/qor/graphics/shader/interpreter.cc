// The interpreter's control flow.
#include "qor/graphics/shader/interpreter.h"

#include <algorithm>

namespace qor::graphics {
namespace {

using ucode::CfOpcode;

// Control-flow instructions in one run: enough for two full loops inside each other.
constexpr uint32_t kStepBudget = 1u << 20;

}  // namespace

// The register file is held by reference and the memory as a view, so both must outlive the
// interpreter. Bytes past kPhysicalMemorySize are cut off here, so later code sees the smaller
// size.
ShaderInterpreter::ShaderInterpreter(const RegisterFile& register_file,
                                     std::span<const uint8_t> physical_memory)
    : register_file_(register_file),
      physical_memory_(physical_memory.first(
          std::min<size_t>(physical_memory.size(), xenos::kPhysicalMemorySize))) {}

// Needs a shader set beforehand; with none, the instruction count is zero and the loop returns at
// once.
void ShaderInterpreter::Execute() {
  // Copying a ready record takes a few vector moves, where clearing it in place takes a string
  // instruction that is slow to start.
  static constexpr State kFresh{};
  // Only State is reset. The program, the sink and the temporaries lie outside it, so inputs
  // written before the call survive.
  state_ = kFresh;
  for (uint32_t step = 0; step < kStepBudget; ++step) {
    // Jump, call and loop targets are stored unchecked, so this test before each read is what
    // keeps the index inside the program.
    if (state_.next_cf_index >= cf_instruction_count_) return;
    // The index moves on before the instruction runs. A call can therefore push it as the return
    // address, and a jump simply overwrites it.
    if (!ExecuteControlFlowInstruction(program_.control_flow(state_.next_cf_index++))) return;
  }
}

bool ShaderInterpreter::ExecuteControlFlowInstruction(ucode::ControlFlowInstruction cf) {
  const auto branch = cf.As<ucode::ControlFlowBranchInstruction>();
  switch (cf.opcode()) {
    case CfOpcode::kNop:
    case CfOpcode::kVsFetchDone:
      break;
    case CfOpcode::kLoopStart:
      StartLoop(cf.As<ucode::ControlFlowLoopStartInstruction>());
      break;
    case CfOpcode::kLoopEnd:
      EndLoop(cf.As<ucode::ControlFlowLoopEndInstruction>());
      break;
    case CfOpcode::kCondCall:
      // With four calls open, a further call is passed over and the run goes on after it, so
      // call_stack cannot overflow.
      if (state_.call_depth < kStackDepth && IsBranchTaken(branch)) {
        state_.call_stack[state_.call_depth++] = state_.next_cf_index;
        state_.next_cf_index = branch.address;
      }
      break;
    case CfOpcode::kReturn:
      // A return with no open call does nothing, and the next instruction follows.
      if (state_.call_depth) state_.next_cf_index = state_.call_stack[--state_.call_depth];
      break;
    case CfOpcode::kCondJmp:
      if (IsBranchTaken(branch)) state_.next_cf_index = branch.address;
      break;
    case CfOpcode::kAlloc:
      if (export_sink_) {
        const auto alloc = cf.As<ucode::ControlFlowAllocInstruction>();
        export_sink_->AllocExport(alloc.type, alloc.size);
      }
      break;
    default:
      // Every opcode not listed above is handled as a clause of instructions.
      return ExecuteExec(cf);
  }
  return true;
}

bool ShaderInterpreter::ExecuteExec(ucode::ControlFlowInstruction cf) {
  // A clause that is not taken returns true even if its opcode would end the shader, so the run
  // continues behind it.
  if (!IsExecTaken(cf)) return true;
  const ucode::Clause clause = cf.clause();
  for (uint32_t slot = 0; slot < clause.count; ++slot) {
    const auto instruction = program_.instruction(clause.address + slot);
    if (!instruction) return false;
    if (ucode::IsFetchSlot(clause.sequence, slot)) {
      ExecuteFetchInstruction(*instruction);
      continue;
    }
    const ucode::AluInstruction alu = instruction->alu();
    // The predicate is compared for each instruction, so one that sets it affects later ones in
    // the same clause.
    if (!alu.is_predicated || alu.predicate_condition == state_.predicate) {
      ExecuteAluInstruction(alu);
    }
  }
  return !ucode::EndsShader(cf.opcode());
}

bool ShaderInterpreter::IsExecTaken(ucode::ControlFlowInstruction cf) const {
  switch (cf.opcode()) {
    case CfOpcode::kExec:
    case CfOpcode::kExecEnd:
      return true;
    case CfOpcode::kCondExecPred:
    case CfOpcode::kCondExecPredEnd:
      return cf.As<ucode::ControlFlowCondExecPredInstruction>().condition == state_.predicate;
    // The remaining clause opcodes depend on a bool constant from the register file.
    default: {
      const auto exec = cf.As<ucode::ControlFlowCondExecInstruction>();
      return exec.condition == register_file_.GetBoolConstant(exec.bool_constant);
    }
  }
}

bool ShaderInterpreter::IsBranchTaken(const ucode::ControlFlowBranchInstruction& branch) const {
  // The order matters: the unconditional flag overrides the predicate, and the predicate overrides
  // the bool constant.
  if (branch.is_unconditional) return true;
  if (branch.is_predicated) return branch.condition == state_.predicate;
  return branch.condition == register_file_.GetBoolConstant(branch.bool_constant);
}

void ShaderInterpreter::StartLoop(const ucode::ControlFlowLoopStartInstruction& start) {
  if (state_.loop_depth < kStackDepth) {
    // A repeat goes on from the count that the last loop of this depth left behind.
    Loop& loop = state_.loop_stack[state_.loop_depth];
    loop.constant = register_file_.GetLoopConstant(start.loop_constant);
    if (!start.is_repeat) loop.iteration = 0;
    // A count of zero, or a repeat whose count is already used up, falls through to the jump
    // below, as does a start with four loops open.
    if (loop.iteration < loop.constant.count) {
      ++state_.loop_depth;
      return;
    }
  }
  state_.next_cf_index = start.address;
}

void ShaderInterpreter::EndLoop(const ucode::ControlFlowLoopEndInstruction& end) {
  if (!state_.loop_depth) return;
  Loop& loop = state_.loop_stack[state_.loop_depth - 1];
  // The increment comes first, so a pass left by a break is counted too. With a count of 3, the
  // body runs with iterations 0, 1 and 2 and the loop closes when the value reaches 3.
  if (++loop.iteration >= loop.constant.count ||
      (end.is_predicated_break && end.condition == state_.predicate)) {
    --state_.loop_depth;
  } else {
    state_.next_cf_index = end.address;
  }
}

}  // namespace qor::graphics
