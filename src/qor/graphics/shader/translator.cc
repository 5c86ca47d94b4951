/*
 * Drives one translation from an analysed shader to a finished binary. The control-flow program is
 * unpacked whole, then each instruction is parsed and handed to the subclass's steps, with exec
 * clauses opened up into their fetch and ALU instructions. The control-flow index, the last full
 * vertex fetch and the collected errors are kept in members between steps, so a translator must
 * finish one shader before it starts another.
 */
#include "qor/graphics/shader/translator.h"

#include <algorithm>
#include <utility>

#include "qor/base/overloaded.h"
#include "qor/graphics/shader/control_flow.h"
#include "qor/logging/log.h"

namespace qor::graphics {

bool ShaderTranslator::TranslateAnalyzedShader(Shader::Translation& translation) {
  const Shader& shader = translation.shader();
  if (!shader.is_analyzed()) {
    QOR_GPU_LOG_ERROR("AnalyzeUcode must be done on the shader before translation");
    return false;
  }
  // Set before Reset, so that an override can already use the current shader; register_count()
  // still has its previous value there.
  current_translation_ = &translation;
  Reset();
  register_count_ = shader.register_count();
  // A relative index can go past the registers named outright: 10 named and 64 reachable give 64.
  if (shader.uses_register_dynamic_addressing()) {
    register_count_ = std::max(register_count_, GetModificationRegisterCount());
  }

  StartTranslation();
  TranslateControlFlowProgram();
  translation.translated_binary_ = CompleteTranslation();

  // Takes the errors gathered up to the end of CompleteTranslation. One emitted in PostTranslation
  // no longer reaches the translation.
  translation.errors_ = std::exchange(errors_, {});
  translation.is_translated_ = true;
  translation.is_valid_ = std::ranges::none_of(translation.errors_, &Shader::Error::is_fatal);
  PostTranslation();
  return translation.is_valid_;
}

void ShaderTranslator::Reset() {
  errors_.clear();
  last_full_vertex_fetch_ = {};
}

void ShaderTranslator::EmitTranslationError(const char* message, bool is_fatal) {
  errors_.push_back({is_fatal, message});
  QOR_GPU_LOG_ERROR("Shader translation {}error: {}", is_fatal ? "fatal " : "", message);
}

void ShaderTranslator::TranslateControlFlowProgram() {
  const Shader& shader = current_shader();
  std::vector<ucode::ControlFlowInstruction> instructions(shader.cf_instruction_count());
  for (uint32_t i = 0; i < instructions.size(); ++i) {
    instructions[i] = shader.program().control_flow(i);
  }
  // The subclass sees the whole program before the first step, so it can look ahead to later
  // instructions.
  PreProcessControlFlowInstructions(instructions);

  for (uint32_t i = 0; i < instructions.size(); ++i) {
    // Must come before the steps, as cf_index() and GetPendingExportData read it.
    cf_index_ = i;
    if (shader.labels().contains(i)) ProcessLabel(i);
    ProcessControlFlowInstructionBegin(i);
    TranslateControlFlowInstruction(instructions[i]);
    ProcessControlFlowInstructionEnd(i);
  }
}

void ShaderTranslator::TranslateControlFlowInstruction(const ucode::ControlFlowInstruction& cf) {
  const Overloaded process{
      [&](std::monostate) {
        // Any other opcode that parses to nothing gets only the begin and end steps.
        if (cf.opcode() == ucode::CfOpcode::kNop) ProcessControlFlowNopInstruction(cf_index_);
      },
      [&](const ParsedExecInstruction& exec) { TranslateClause(exec); },
      [&](const ParsedLoopStartInstruction& loop) { ProcessLoopStartInstruction(loop); },
      [&](const ParsedLoopEndInstruction& loop) { ProcessLoopEndInstruction(loop); },
      [&](const ParsedCallInstruction& call) { ProcessCallInstruction(call); },
      [&](const ParsedReturnInstruction& ret) { ProcessReturnInstruction(ret); },
      [&](const ParsedJumpInstruction& jump) { ProcessJumpInstruction(jump); },
      [&](const ParsedAllocInstruction& alloc) {
        ProcessAllocInstruction(alloc, GetPendingExportData());
      }};
  std::visit(process, ParseControlFlow(cf, cf_index_, current_shader().type()));
}

void ShaderTranslator::TranslateClause(const ParsedExecInstruction& exec) {
  ProcessExecInstructionBegin(exec);
  // Starts with what earlier clauses may have left pending, then grows with each ALU instruction
  // of this one.
  uint8_t pending_eM = GetPendingExportData();
  for (uint32_t slot = 0; slot < exec.instruction_count; ++slot) {
    const auto instruction =
        current_shader().program().instruction(exec.instruction_address + slot);
    if (!instruction) {
      EmitTranslationError("An exec clause reaches outside the microcode");
      // Leaves only the slot loop, so the end step still matches the begin step.
      break;
    }
    // The lower of a slot's two bits marks a fetch: with sequence 0b0100, slot 0 is ALU and slot 1
    // a fetch.
    if (ucode::IsFetchSlot(exec.sequence, slot)) {
      TranslateFetch(*instruction);
    } else {
      TranslateAlu(instruction->alu(), pending_eM);
    }
  }
  ProcessExecInstructionEnd(exec);
}

void ShaderTranslator::TranslateFetch(const ucode::ClauseInstruction& instruction) {
  if (instruction.is_vertex_fetch()) {
    ParsedVertexFetchInstruction fetch;
    // A mini fetch relies on the last full one, which may lie in an earlier clause, so these words
    // are kept until Reset.
    if (ParseVertexFetchInstruction(instruction.vertex_fetch(), last_full_vertex_fetch_, fetch)) {
      last_full_vertex_fetch_ = instruction.vertex_fetch();
    }
    ProcessVertexFetchInstruction(fetch);
  } else {
    ParsedTextureFetchInstruction fetch;
    ParseTextureFetchInstruction(instruction.texture_fetch(), fetch);
    ProcessTextureFetchInstruction(fetch);
  }
}

void ShaderTranslator::TranslateAlu(const ucode::AluInstruction& words, uint8_t& pending_eM) {
  ParsedAluInstruction alu;
  ParseAluInstruction(words, current_shader().type(), alu);
  ProcessAluInstruction(alu, pending_eM);
  // Done after the step, so an instruction is told only of writes before it. A write to export
  // data register 2 adds 4; an empty write mask adds nothing.
  for (const InstructionResult* result : {&alu.vector_result, &alu.scalar_result}) {
    if (result->target == ResultTarget::kExportData && result->write_mask) {
      pending_eM |= 1u << result->index;
    }
  }
}

uint8_t ShaderTranslator::GetPendingExportData() const {
  const auto& info = current_shader().cf_memexport_info();
  // The list may be shorter than the program; an index beyond it has nothing pending.
  return cf_index_ < info.size() ? info[cf_index_].written_before : 0;
}

}  // namespace qor::graphics
