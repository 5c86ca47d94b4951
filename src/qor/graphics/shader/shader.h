#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "qor/base/string_buffer.h"
#include "qor/graphics/guest/registers.h"
#include "qor/graphics/guest/xenos.h"
#include "qor/graphics/shader/instructions.h"

namespace qor::graphics {

// The constants that a shader reads, one bit each. The plug-in's draw observer hands it to the
// program.
struct ConstantRegisterMap {
  std::array<uint64_t, 4> float_bitmap = {};
  uint32_t loop_bitmap = 0;
  std::array<uint32_t, 8> bool_bitmap = {};
  std::array<uint32_t, 3> vertex_fetch_bitmap = {};
  uint32_t float_count = 0;
  bool float_dynamic_addressing = false;  // Then every float constant counts as read.

  bool ReadsFloatConstant(uint32_t index) const {
    return index < xenos::kFloatConstantsPerStage && (float_bitmap[index / 64] >> (index % 64) & 1);
  }
  // The place of a float constant among those that are read; 0 for one that is not.
  uint32_t GetPackedFloatConstantIndex(uint32_t index) const;
};

// One guest shader: its microcode, what the analysis found in it, and its host translations, one
// for each modification key. A backend owns it, usually as a subclass.
//
// Nothing is locked. The analysis runs once, before the shader is shared, and its results are
// read-only afterwards; callers serialise the creation and destruction of translations.
class Shader {
 public:
  // The host stage that a guest vertex shader is translated for.
  enum class HostVertexShaderType : uint32_t {
    kVertex = 0,
    kLineDomainCPIndexed = 1,
    kLineDomainPatchIndexed = 2,
    kTriangleDomainCPIndexed = 3,
    kTriangleDomainPatchIndexed = 4,
    kQuadDomainCPIndexed = 5,
    kQuadDomainPatchIndexed = 6,
    kMemExportCompute = 8,  // Runs only for its memory export.
    kPointListAsQuads = 9,
    kRectangleListAsQuads = 10,
  };

  // Whether the shader runs as a tessellation evaluation shader.
  static constexpr bool IsDomain(HostVertexShaderType type) {
    return type >= HostVertexShaderType::kLineDomainCPIndexed &&
           type <= HostVertexShaderType::kQuadDomainPatchIndexed;
  }

  struct Error {
    bool is_fatal = false;
    std::string message;
  };

  // The binary file and the text file of a dump; empty for one that the dump does not have.
  using DumpPaths = std::pair<std::filesystem::path, std::filesystem::path>;

  // The shader translated for one modification key. Filled by a `ShaderTranslator`.
  class Translation {
   public:
    Translation(Shader& shader, uint64_t modification)
        : shader_(shader), modification_(modification) {}
    Translation(const Translation&) = delete;
    Translation& operator=(const Translation&) = delete;
    virtual ~Translation() = default;

    Shader& shader() const { return shader_; }
    uint64_t modification() const { return modification_; }
    bool is_translated() const { return is_translated_; }
    // Translated without a fatal error.
    bool is_valid() const { return is_valid_; }
    const std::vector<Error>& errors() const { return errors_; }

    const std::vector<uint8_t>& translated_binary() const { return translated_binary_; }
    // The same bytes as 32-bit words.
    std::span<const uint32_t> translated_words() const;
    std::string GetTranslatedBinaryString() const;

    // A readable form of the binary, which the backend may supply for dumps.
    const std::string& host_text() const { return host_text_; }
    void set_host_text(std::string text) { host_text_ = std::move(text); }

    // Writes a valid translation into a folder; files that cannot be written are skipped.
    DumpPaths Dump(const std::filesystem::path& base_path, const char* path_prefix) const;

   protected:
    // For a backend whose host refuses the binary.
    void MakeInvalid() { is_valid_ = false; }

   private:
    friend class ShaderTranslator;

    Shader& shader_;
    uint64_t modification_;
    bool is_valid_ = false;
    bool is_translated_ = false;
    std::vector<Error> errors_;
    std::vector<uint8_t> translated_binary_;
    std::string host_text_;
  };

  using ConstantRegisterMap = graphics::ConstantRegisterMap;

  // The fetches that read through one vertex fetch constant.
  struct VertexBinding {
    struct Attribute {
      ParsedVertexFetchInstruction fetch_instruction;
    };

    int binding_index = 0;
    uint32_t fetch_constant = 0;
    uint32_t stride_words = 0;
    std::vector<Attribute> attributes;
  };

  // One texture fetch. Fetches through the same constant share their binding index.
  struct TextureBinding {
    uint64_t binding_index = 0;
    uint32_t fetch_constant = 0;
    ParsedTextureFetchInstruction fetch_instruction;
  };

  // Masks of the memory export data registers (bit i is eMi) at one control-flow instruction.
  struct ControlFlowMemExportInfo {
    uint8_t written_before = 0;  // May hold data that is not yet exported.
    uint8_t written_by_clause = 0;
  };

  static constexpr uint32_t kNoParamGenInterpolator = UINT32_MAX;

  Shader(xenos::ShaderType type, uint64_t ucode_data_hash, const uint32_t* ucode_words,
         size_t word_count, std::endian source_order = std::endian::big);
  Shader(const Shader&) = delete;
  Shader& operator=(const Shader&) = delete;
  virtual ~Shader();

  xenos::ShaderType type() const { return type_; }
  // In host byte order.
  const std::vector<uint32_t>& ucode_data() const { return ucode_data_; }
  ucode::Program program() const { return ucode::Program(ucode_data_); }
  uint64_t ucode_data_hash() const { return ucode_data_hash_; }

  // Which opening of the shader storage last held this shader; 0 for none.
  uint32_t storage_generation() const { return storage_generation_; }
  void set_storage_generation(uint32_t generation) { storage_generation_ = generation; }

  // Fills the results below, once, and leaves the disassembly in `scratch`. Cannot fail: faults
  // in the microcode are logged and skipped.
  void AnalyzeUcode(string::StringBuffer& scratch);
  bool is_analyzed() const { return is_analyzed_; }

  const std::string& ucode_disassembly() const { return ucode_disassembly_; }
  const std::vector<VertexBinding>& vertex_bindings() const { return vertex_bindings_; }
  const std::vector<TextureBinding>& texture_bindings() const { return texture_bindings_; }
  const ConstantRegisterMap& constant_register_map() const { return constant_register_map_; }

  // The control-flow program has twice as many instructions as pairs.
  uint32_t cf_pair_bound() const { return cf_pair_bound_; }
  uint32_t cf_instruction_count() const { return 2 * cf_pair_bound_; }
  // The control-flow indexes that loops, calls and jumps name; they may lie past the program.
  const std::set<uint32_t>& labels() const { return labels_; }

  // One more than the highest temporary register that is addressed absolutely.
  uint32_t register_count() const { return register_count_; }
  bool uses_register_dynamic_addressing() const { return uses_register_dynamic_addressing_; }
  // The registers that relative addressing can reach, given the stage's `num_reg` field of
  // SQ_PROGRAM_CNTL; 0 for a shader without relative addressing.
  uint32_t GetDynamicAddressableRegisterCount(uint32_t program_cntl_num_reg) const;

  uint32_t writes_interpolators() const { return writes_interpolators_; }
  // Bit 0 point size, bit 1 edge flag, bit 2 vertex kill.
  uint32_t writes_point_size_edge_kill() const { return writes_point_size_edge_kill_; }
  uint32_t writes_color_targets() const { return writes_color_targets_; }
  bool writes_depth() const { return writes_depth_; }
  bool kills() const { return kills_; }
  bool uses_texture_fetch_results() const { return uses_texture_fetch_results_; }
  // Whether depth and stencil may be written before the shader has run.
  bool allows_implicit_early_write() const {
    return !writes_depth_ && !kills_ && !memexport_data_written_;
  }

  // Bit i is eMi. Non-zero exactly when the shader exports memory.
  uint8_t memexport_data_written() const { return memexport_data_written_; }
  uint8_t memexport_data_written_before_end() const { return memexport_data_written_before_end_; }
  // By control-flow index; empty when the shader exports no memory.
  const std::vector<ControlFlowMemExportInfo>& cf_memexport_info() const {
    return cf_memexport_info_;
  }
  // The float constants that describe the export streams.
  const std::set<uint32_t>& memexport_stream_constants() const {
    return memexport_stream_constants_;
  }

  // The interpolators that the host must feed to a pixel shader. The one that receives the
  // generated parameters instead, if any, goes to `param_gen_interpolator`.
  uint32_t GetInterpolatorInputMask(reg::SQ_PROGRAM_CNTL program_cntl,
                                    reg::SQ_CONTEXT_MISC context_misc,
                                    uint32_t& param_gen_interpolator) const;

  // A translation keeps its address until it is destroyed.
  Translation* GetOrCreateTranslation(uint64_t modification, bool* is_new = nullptr);
  Translation* GetTranslation(uint64_t modification) const;
  void DestroyTranslation(uint64_t modification);

  // Writes the words and, once analysed, the disassembly into a folder; files that cannot be
  // written are skipped.
  DumpPaths DumpUcode(const std::filesystem::path& base_path) const;

 protected:
  virtual std::unique_ptr<Translation> CreateTranslationInstance(uint64_t modification);

 private:
  // What the analysis carries from one instruction to the next.
  struct AnalysisWalk;

  void GatherControlFlowInformation(uint32_t cf_index, AnalysisWalk& walk);
  void GatherExecInformation(const ParsedExecInstruction& exec, AnalysisWalk& walk);
  void GatherVertexFetchInformation(const ucode::VertexFetchInstruction& words, AnalysisWalk& walk);
  void GatherTextureFetchInformation(const ucode::TextureFetchInstruction& words,
                                     AnalysisWalk& walk);
  void GatherAluInstructionInformation(const ucode::AluInstruction& words, uint32_t cf_index,
                                       AnalysisWalk& walk);
  void GatherFetchResultInformation(const InstructionResult& result);
  void GatherAluResultInformation(const InstructionResult& result, uint32_t cf_index);
  void GatherOperandInformation(const InstructionOperand& operand);
  void AddVertexAttribute(uint32_t fetch_constant, const ParsedVertexFetchInstruction& fetch);
  void NoteRegister(uint32_t index, InstructionStorageAddressingMode mode);
  void CountFloatConstants();
  void PropagateMemExportData();
  void PropagateMemExportDataFrom(uint32_t start_index, uint8_t registers);

  xenos::ShaderType type_;
  std::vector<uint32_t> ucode_data_;
  uint64_t ucode_data_hash_;
  uint32_t storage_generation_ = 0;

  bool is_analyzed_ = false;
  std::string ucode_disassembly_;
  std::vector<VertexBinding> vertex_bindings_;
  std::vector<TextureBinding> texture_bindings_;
  ConstantRegisterMap constant_register_map_;
  std::set<uint32_t> labels_;
  uint32_t cf_pair_bound_ = 0;
  uint32_t register_count_ = 0;
  uint32_t writes_interpolators_ = 0;
  uint32_t writes_point_size_edge_kill_ = 0;
  uint32_t writes_color_targets_ = 0;
  bool uses_register_dynamic_addressing_ = false;
  bool kills_ = false;
  bool uses_texture_fetch_results_ = false;
  bool writes_depth_ = false;
  std::vector<ControlFlowMemExportInfo> cf_memexport_info_;
  uint8_t memexport_data_written_ = 0;
  uint8_t memexport_data_written_before_end_ = 0;
  std::set<uint32_t> memexport_stream_constants_;

  // Last, so that translations are destroyed while the rest of the shader still stands.
  std::unordered_map<uint64_t, std::unique_ptr<Translation>> translations_;
};

}  // namespace qor::graphics
