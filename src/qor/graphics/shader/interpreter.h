#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "qor/graphics/guest/register_file.h"
#include "qor/graphics/guest/xenos.h"
#include "qor/graphics/shader/shader.h"
#include "qor/graphics/shader/ucode.h"

namespace qor::graphics {

// Runs guest microcode on the CPU, one vertex at a time, without analysis and without allocating.
// Textures are not sampled, nothing is killed and no memory is exported. Whatever lies outside the
// constants or guest memory reads as zero. Owns nothing that it is given; one thread at a time.
class ShaderInterpreter {
 public:
  using Float4 = std::array<float, 4>;

  class ExportSink {
   public:
    virtual ~ExportSink() = default;
    virtual void AllocExport(ucode::AllocType /*type*/, uint32_t /*size*/) {}
    // `values` has four components, of which those in `write_mask` are exported.
    virtual void Export(ucode::ExportRegister export_register, const float* values,
                        uint32_t write_mask) = 0;
  };

  // `physical_memory` begins at guest physical address 0.
  ShaderInterpreter(const RegisterFile& register_file, std::span<const uint8_t> physical_memory);

  void SetExportSink(ExportSink* sink) { export_sink_ = sink; }
  // The words are in host byte order.
  void SetShader(xenos::ShaderType type, std::span<const uint32_t> ucode_words) {
    shader_type_ = type;
    program_ = ucode::Program(ucode_words);
    cf_instruction_count_ = 2 * program_.FindPairBound();
  }
  void SetShader(const Shader& shader) { SetShader(shader.type(), shader.ucode_data()); }

  // Inputs are written here. The temporaries keep their values from one run to the next.
  std::span<Float4, ucode::kTemporaryRegisterCount> temporaries() { return temporaries_; }

  // Runs until an ending clause. A program that leaves its words or never ends is cut off.
  void Execute();

 private:
  static constexpr uint32_t kStackDepth = 4;

  struct Loop {
    xenos::LoopConstant constant;
    uint32_t iteration = 0;
  };

  // Everything that a run starts afresh.
  struct State {
    uint32_t next_cf_index = 0;
    ucode::VertexFetchInstruction last_full_fetch{};
    std::optional<int64_t> vertex_address = 0;  // In words; none for an index that is no number.
    float previous_scalar = 0.0f;
    std::array<uint32_t, kStackDepth> call_stack = {};
    uint32_t call_depth = 0;
    std::array<Loop, kStackDepth> loop_stack = {};
    uint32_t loop_depth = 0;
    int32_t address_register = 0;
    bool predicate = false;
  };

  // Both return false when the run is over.
  bool ExecuteControlFlowInstruction(ucode::ControlFlowInstruction cf);
  bool ExecuteExec(ucode::ControlFlowInstruction cf);
  bool IsExecTaken(ucode::ControlFlowInstruction cf) const;
  bool IsBranchTaken(const ucode::ControlFlowBranchInstruction& branch) const;
  void StartLoop(const ucode::ControlFlowLoopStartInstruction& start);
  void EndLoop(const ucode::ControlFlowLoopEndInstruction& end);
  void ExecuteFetchInstruction(const ucode::ClauseInstruction& instruction);

  void ExecuteVertexFetchInstruction(ucode::VertexFetchInstruction fetch);
  std::optional<int64_t> GetVertexAddress(const ucode::VertexFetchInstruction& fetch,
                                          uint32_t base) const;
  // The word past the last that the buffer has in memory.
  int64_t GetVertexWordsEnd(const xenos::yu_gpu_vertex_fetch_t& buffer) const;
  uint32_t ReadVertexWord(const xenos::yu_gpu_vertex_fetch_t& buffer, int64_t end,
                          int32_t offset) const;
  void StoreFetchResult(uint32_t dest_register, bool is_relative, uint32_t dest_swizzle,
                        const Float4& value);

  void ExecuteAluInstruction(const ucode::AluInstruction& alu);
  Float4 ReadSource(ucode::AluSource source) const;
  Float4 ExecuteVectorOperation(const ucode::AluInstruction& alu);
  void ExecuteScalarOperation(const ucode::AluInstruction& alu);
  float ComputeScalar(ucode::ScalarOpcode opcode, float a, float b);
  void WriteAluResults(const ucode::AluInstruction& alu, const Float4& vector, float scalar);

  Float4 GetFloatConstant(uint32_t index, bool is_relative, bool is_a0_relative) const;
  int32_t GetLoopIndex() const;
  uint32_t GetTemporaryIndex(uint32_t index, bool is_relative) const;

  const RegisterFile& register_file_;
  std::span<const uint8_t> physical_memory_;
  ExportSink* export_sink_ = nullptr;
  xenos::ShaderType shader_type_ = xenos::ShaderType::kVertex;
  ucode::Program program_;
  uint32_t cf_instruction_count_ = 0;
  std::array<Float4, ucode::kTemporaryRegisterCount> temporaries_ = {};
  State state_;
};

}  // namespace qor::graphics
