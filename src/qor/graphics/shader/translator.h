#pragma once

#include <cstdint>
#include <vector>

#include "qor/graphics/shader/instructions.h"
#include "qor/graphics/shader/shader.h"

namespace qor::graphics {

// Walks an analysed shader's control-flow program in order and calls one step for each thing it
// meets; a subclass emits host code in those steps. Reusable, by one thread at a time.
class ShaderTranslator {
 public:
  virtual ~ShaderTranslator() = default;

  virtual uint64_t GetDefaultVertexShaderModification(
      uint32_t /*dynamic_addressable_register_count*/,
      Shader::HostVertexShaderType /*host_vertex_shader_type*/ =
          Shader::HostVertexShaderType::kVertex) const {
    return 0;
  }
  virtual uint64_t GetDefaultPixelShaderModification(
      uint32_t /*dynamic_addressable_register_count*/) const {
    return 0;
  }

  // Fills the translation and returns whether it is valid. Errors never stop the walk.
  bool TranslateAnalyzedShader(Shader::Translation& translation);

 protected:
  // Valid from the start of a translation until the start of the next.
  Shader::Translation& current_translation() const { return *current_translation_; }
  Shader& current_shader() const { return current_translation_->shader(); }
  bool is_vertex_shader() const { return current_shader().type() == xenos::ShaderType::kVertex; }
  bool is_pixel_shader() const { return current_shader().type() == xenos::ShaderType::kPixel; }
  // The temporary registers that the translated code must provide.
  uint32_t register_count() const { return register_count_; }
  uint32_t cf_index() const { return cf_index_; }

  // Begins every translation. An override calls this one too.
  virtual void Reset();
  // The registers that relative addressing can reach under the current modification.
  virtual uint32_t GetModificationRegisterCount() const { return ucode::kTemporaryRegisterCount; }
  // Records and logs a problem; only a fatal one makes the translation invalid.
  virtual void EmitTranslationError(const char* message, bool is_fatal = true);

  virtual void StartTranslation() {}
  virtual std::vector<uint8_t> CompleteTranslation() { return {}; }
  // The translation holds its binary, errors and validity by now.
  virtual void PostTranslation() {}

  virtual void PreProcessControlFlowInstructions(std::vector<ucode::ControlFlowInstruction>) {}
  virtual void ProcessLabel(uint32_t /*cf_index*/) {}
  virtual void ProcessControlFlowNopInstruction(uint32_t /*cf_index*/) {}
  virtual void ProcessControlFlowInstructionBegin(uint32_t /*cf_index*/) {}
  virtual void ProcessControlFlowInstructionEnd(uint32_t /*cf_index*/) {}
  virtual void ProcessExecInstructionBegin(const ParsedExecInstruction&) {}
  virtual void ProcessExecInstructionEnd(const ParsedExecInstruction&) {}
  virtual void ProcessLoopStartInstruction(const ParsedLoopStartInstruction&) {}
  virtual void ProcessLoopEndInstruction(const ParsedLoopEndInstruction&) {}
  virtual void ProcessCallInstruction(const ParsedCallInstruction&) {}
  virtual void ProcessReturnInstruction(const ParsedReturnInstruction&) {}
  virtual void ProcessJumpInstruction(const ParsedJumpInstruction&) {}
  // `pending_eM` has a bit for each export data register that may hold unexported data.
  virtual void ProcessAllocInstruction(const ParsedAllocInstruction&, uint8_t /*pending_eM*/) {}
  virtual void ProcessVertexFetchInstruction(const ParsedVertexFetchInstruction&) {}
  virtual void ProcessTextureFetchInstruction(const ParsedTextureFetchInstruction&) {}
  virtual void ProcessAluInstruction(const ParsedAluInstruction&, uint8_t /*pending_eM*/) {}

 private:
  void TranslateControlFlowProgram();
  void TranslateControlFlowInstruction(const ucode::ControlFlowInstruction& cf);
  void TranslateClause(const ParsedExecInstruction& exec);
  void TranslateFetch(const ucode::ClauseInstruction& instruction);
  void TranslateAlu(const ucode::AluInstruction& words, uint8_t& pending_eM);
  uint8_t GetPendingExportData() const;

  Shader::Translation* current_translation_ = nullptr;
  std::vector<Shader::Error> errors_;
  uint32_t register_count_ = 0;
  uint32_t cf_index_ = 0;
  ucode::VertexFetchInstruction last_full_vertex_fetch_{};
};

}  // namespace qor::graphics
