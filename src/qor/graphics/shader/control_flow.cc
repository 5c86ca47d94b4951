/*
 * Turns one raw control-flow instruction into the plain record that suits its opcode.
 * `ParseControlFlow` switches on the opcode, views the instruction as the matching `ucode` form
 * and passes it to that form's parser, which a caller with the form already in hand can also use
 * directly. The exec forms share one clause parser, and calls and jumps share one branch parser,
 * so each public parser adds just what its form has of its own. No state is kept between calls.
 */
#include "qor/graphics/shader/control_flow.h"

namespace qor::graphics {
namespace {

using ucode::CfOpcode;

// Fills the fields that the three exec forms have in common. The condition, the bool constant and
// the predicate-clean flag keep their defaults, so callers set them after assigning this result,
// which replaces the whole record.
ParsedExecInstruction ParseClause(const ucode::Clause& clause, CfOpcode opcode, uint32_t cf_index,
                                  ConditionType type) {
  const bool is_end = ucode::EndsShader(opcode);
  const char* name = is_end ? "exece" : "exec";
  // A predicated clause keeps the plain name, since the listing shows its predicate as a prefix. A
  // bool-constant clause that ends the shader becomes `cexece`.
  if (type == ConditionType::kBoolConstant) name = is_end ? "cexece" : "cexec";
  return {.dword_index = cf_index,
          .opcode = opcode,
          .opcode_name = name,
          .instruction_address = clause.address,
          .instruction_count = clause.count,
          .type = type,
          .is_end = is_end,
          .is_yield = clause.is_yield != 0,
          .sequence = clause.sequence};
}

// Unconditional wins over predicated, and predicated wins over the bool constant, when more than
// one could apply.
ParsedBranchInstruction ParseBranch(const ucode::ControlFlowBranchInstruction& cf,
                                    uint32_t cf_index) {
  ParsedBranchInstruction branch{.dword_index = cf_index, .target_address = cf.address};
  // The condition fields mean nothing here and stay at their defaults.
  if (cf.is_unconditional) return branch;
  branch.condition = cf.condition;
  if (cf.is_predicated) {
    branch.type = ConditionType::kPredicated;
  } else {
    branch.type = ConditionType::kBoolConstant;
    branch.bool_constant_index = cf.bool_constant;
  }
  return branch;
}

// Lets a parser with an out parameter be used in a return statement. Both types are deduced from
// the function pointer, and the record's type then selects the alternative of `ParsedControlFlow`.
template <typename Form, typename Record>
Record ParseAs(void (*parse)(const Form&, uint32_t, Record&),
               const ucode::ControlFlowInstruction& cf, uint32_t cf_index) {
  Record record;
  parse(cf.As<Form>(), cf_index, record);
  return record;
}

}  // namespace

void ParseControlFlowExec(const ucode::ControlFlowExecInstruction& cf, uint32_t cf_index,
                          ParsedExecInstruction& out) {
  out = ParseClause(cf.clause, cf.opcode, cf_index, ConditionType::kUnconditional);
  out.is_predicate_clean = cf.is_predicate_clean;
}

void ParseControlFlowCondExec(const ucode::ControlFlowCondExecInstruction& cf, uint32_t cf_index,
                              ParsedExecInstruction& out) {
  out = ParseClause(cf.clause, cf.opcode, cf_index, ConditionType::kBoolConstant);
  out.bool_constant_index = cf.bool_constant;
  out.condition = cf.condition;
  // This form tells a clean predicate by its opcode, where the other two exec forms have a field
  // for it.
  out.is_predicate_clean =
      cf.opcode == CfOpcode::kCondExecClean || cf.opcode == CfOpcode::kCondExecCleanEnd;
}

void ParseControlFlowCondExecPred(const ucode::ControlFlowCondExecPredInstruction& cf,
                                  uint32_t cf_index, ParsedExecInstruction& out) {
  out = ParseClause(cf.clause, cf.opcode, cf_index, ConditionType::kPredicated);
  out.condition = cf.condition;
  out.is_predicate_clean = cf.is_predicate_clean;
}

void ParseControlFlowLoopStart(const ucode::ControlFlowLoopStartInstruction& cf, uint32_t cf_index,
                               ParsedLoopStartInstruction& out) {
  out = {.dword_index = cf_index,
         .loop_constant_index = cf.loop_constant,
         .is_repeat = cf.is_repeat != 0,
         .loop_skip_address = cf.address};
}

void ParseControlFlowLoopEnd(const ucode::ControlFlowLoopEndInstruction& cf, uint32_t cf_index,
                             ParsedLoopEndInstruction& out) {
  // The predicate condition counts only together with `is_predicated_break`; the listing ignores
  // it otherwise.
  out = {.dword_index = cf_index,
         .is_predicated_break = cf.is_predicated_break != 0,
         .predicate_condition = cf.condition != 0,
         .loop_constant_index = cf.loop_constant,
         .loop_body_address = cf.address};
}

void ParseControlFlowCondCall(const ucode::ControlFlowCondCallInstruction& cf, uint32_t cf_index,
                              ParsedCallInstruction& out) {
  // The record adds no fields to its base, so the branch initializes it completely.
  out = {ParseBranch(cf, cf_index)};
}

void ParseControlFlowReturn(const ucode::ControlFlowReturnInstruction&, uint32_t cf_index,
                            ParsedReturnInstruction& out) {
  out.dword_index = cf_index;
}

void ParseControlFlowCondJmp(const ucode::ControlFlowCondJmpInstruction& cf, uint32_t cf_index,
                             ParsedJumpInstruction& out) {
  out = {ParseBranch(cf, cf_index)};
}

void ParseControlFlowAlloc(const ucode::ControlFlowAllocInstruction& cf, uint32_t cf_index,
                           bool is_vertex_shader, ParsedAllocInstruction& out) {
  // The shader type is kept because one allocation type stands for interpolators in a vertex
  // shader and for colours otherwise.
  out = {.dword_index = cf_index,
         .type = cf.type,
         .count = cf.size,
         .is_vertex_shader = is_vertex_shader};
}

ParsedControlFlow ParseControlFlow(const ucode::ControlFlowInstruction& cf, uint32_t cf_index,
                                   xenos::ShaderType shader_type) {
  switch (cf.opcode()) {
    case CfOpcode::kExec:
    case CfOpcode::kExecEnd:
      return ParseAs(ParseControlFlowExec, cf, cf_index);
    case CfOpcode::kCondExec:
    case CfOpcode::kCondExecEnd:
    case CfOpcode::kCondExecClean:
    case CfOpcode::kCondExecCleanEnd:
      return ParseAs(ParseControlFlowCondExec, cf, cf_index);
    case CfOpcode::kCondExecPred:
    case CfOpcode::kCondExecPredEnd:
      return ParseAs(ParseControlFlowCondExecPred, cf, cf_index);
    case CfOpcode::kLoopStart:
      return ParseAs(ParseControlFlowLoopStart, cf, cf_index);
    case CfOpcode::kLoopEnd:
      return ParseAs(ParseControlFlowLoopEnd, cf, cf_index);
    case CfOpcode::kCondCall:
      return ParseAs(ParseControlFlowCondCall, cf, cf_index);
    case CfOpcode::kReturn:
      return ParseAs(ParseControlFlowReturn, cf, cf_index);
    case CfOpcode::kCondJmp:
      return ParseAs(ParseControlFlowCondJmp, cf, cf_index);
    // `ParseAs` does not fit here, as this parser also needs to know the shader type.
    case CfOpcode::kAlloc: {
      ParsedAllocInstruction alloc;
      ParseControlFlowAlloc(cf.As<ucode::ControlFlowAllocInstruction>(), cf_index,
                            shader_type == xenos::ShaderType::kVertex, alloc);
      return alloc;
    }
    case CfOpcode::kNop:
    case CfOpcode::kVsFetchDone:
      break;
  }
  // Gives `std::monostate`, the first alternative. An opcode value without a case above ends up
  // here too.
  return {};
}

}  // namespace qor::graphics
