// Microcode instructions as plain records, for the analysis, the disassembly and the translators.
// Parsing never fails, and every `Disassemble` appends whole lines.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "qor/base/string_buffer.h"
#include "qor/graphics/guest/xenos.h"
#include "qor/graphics/shader/ucode.h"

namespace qor::graphics {

enum class SwizzleSource : uint32_t { kX, kY, kZ, kW, kZero, kOne };

using Swizzle = std::array<SwizzleSource, 4>;
inline constexpr Swizzle kIdentitySwizzle{SwizzleSource::kX, SwizzleSource::kY, SwizzleSource::kZ,
                                          SwizzleSource::kW};

enum class InstructionStorageAddressingMode : uint32_t {
  kAbsolute,
  kAddressRegisterRelative,  // index + a0
  kLoopRelative,             // index + aL
};

enum class ResultTarget : uint32_t {
  kNone,
  kRegister,
  kInterpolator,
  kPosition,
  kPointSizeEdgeKill,
  kExportAddress,
  kExportData,
  kColor,
  kDepth,
};

// The components that a target has, as a mask (x = 1 ... w = 8, like every mask here).
constexpr uint32_t GetTargetComponents(ResultTarget target) {
  switch (target) {
    case ResultTarget::kNone:
      return 0;
    case ResultTarget::kDepth:
      return 0b0001;
    case ResultTarget::kPointSizeEdgeKill:
      return 0b0111;
    default:
      return 0b1111;
  }
}

enum class OperandSource : uint32_t {
  kRegister,
  kFloatConstant,
  kVertexFetchConstant,
  kTextureFetchConstant,
};

struct InstructionResult {
  ResultTarget target = ResultTarget::kNone;
  uint32_t index = 0;  // Register, interpolator, colour target or eM number.
  InstructionStorageAddressingMode addressing_mode = InstructionStorageAddressingMode::kAbsolute;
  bool is_clamped = false;
  uint32_t write_mask = 0;
  Swizzle components = kIdentitySwizzle;  // What each written component receives.

  // The written components that the target has.
  uint32_t GetUsedWriteMask() const { return write_mask & GetTargetComponents(target); }
  // The components of the computed or fetched value that reach the target.
  uint32_t GetUsedResultComponents() const;
};

struct InstructionOperand {
  OperandSource source = OperandSource::kRegister;
  uint32_t index = 0;
  InstructionStorageAddressingMode addressing_mode = InstructionStorageAddressingMode::kAbsolute;
  bool is_negated = false;
  bool is_absolute_value = false;
  uint32_t component_count = 4;
  Swizzle components = kIdentitySwizzle;

  // The stored component (0 to 3) read at a position; the last one repeats.
  uint32_t GetComponent(uint32_t position) const {
    return static_cast<uint32_t>(components[std::min(position, component_count - 1)]);
  }
  bool HasIdentitySwizzle() const { return component_count == 4 && components == kIdentitySwizzle; }
  // The positions at which both operands are certain to give the same value.
  uint32_t GetIdenticalComponents(const InstructionOperand& other) const;
};

// What decides whether an exec, a call or a jump takes effect.
enum class ConditionType : uint32_t { kUnconditional, kBoolConstant, kPredicated };

// In all control-flow records `dword_index` is the instruction's control-flow index.
struct ParsedExecInstruction {
  using Type = ConditionType;

  uint32_t dword_index = 0;
  ucode::CfOpcode opcode = ucode::CfOpcode::kExec;
  const char* opcode_name = "";
  uint32_t instruction_address = 0;
  uint32_t instruction_count = 0;
  Type type = Type::kUnconditional;
  uint32_t bool_constant_index = 0;
  bool condition = false;
  bool is_end = false;
  bool is_predicate_clean = true;
  bool is_yield = false;
  uint32_t sequence = 0;

  void Disassemble(string::StringBuffer* out) const;
};

struct ParsedLoopStartInstruction {
  uint32_t dword_index = 0;
  uint32_t loop_constant_index = 0;
  bool is_repeat = false;
  uint32_t loop_skip_address = 0;

  void Disassemble(string::StringBuffer* out) const;
};

struct ParsedLoopEndInstruction {
  uint32_t dword_index = 0;
  bool is_predicated_break = false;
  bool predicate_condition = false;
  uint32_t loop_constant_index = 0;
  uint32_t loop_body_address = 0;

  void Disassemble(string::StringBuffer* out) const;
};

struct ParsedBranchInstruction {
  using Type = ConditionType;

  uint32_t dword_index = 0;
  uint32_t target_address = 0;
  Type type = Type::kUnconditional;
  uint32_t bool_constant_index = 0;
  bool condition = false;
};

struct ParsedCallInstruction : ParsedBranchInstruction {
  void Disassemble(string::StringBuffer* out) const;
};

struct ParsedJumpInstruction : ParsedBranchInstruction {
  void Disassemble(string::StringBuffer* out) const;
};

struct ParsedReturnInstruction {
  uint32_t dword_index = 0;

  void Disassemble(string::StringBuffer* out) const;
};

struct ParsedAllocInstruction {
  uint32_t dword_index = 0;
  ucode::AllocType type = ucode::AllocType::kNone;
  uint32_t count = 0;
  bool is_vertex_shader = false;

  void Disassemble(string::StringBuffer* out) const;
};

struct ParsedVertexFetchInstruction {
  struct Attributes {
    xenos::VertexFormat data_format{};
    int32_t offset = 0;  // In words, like the stride.
    uint32_t stride = 0;
    int32_t exp_adjust = 0;
    uint32_t prefetch_count = 0;  // One less than the count.
    uint32_t signed_range_mode = 0;
    bool is_index_rounded = false;
    bool is_signed = false;
    bool is_integer = false;
  };

  ucode::FetchOp opcode = ucode::FetchOp::kVertexFetch;
  const char* opcode_name = "";
  bool is_mini_fetch = false;
  bool is_predicated = false;
  bool predicate_condition = false;
  InstructionResult result;
  uint32_t operand_count = 0;
  std::array<InstructionOperand, 2> operands;  // The index register and the fetch constant.
  Attributes attributes;

  void Disassemble(string::StringBuffer* out) const;
};

// An opcode that is no fetch operation has neither operands nor a result.
struct ParsedTextureFetchInstruction {
  // The defaults are those that the disassembly leaves out.
  struct Attributes {
    bool fetch_valid_only = true;
    bool unnormalized_coordinates = false;
    xenos::TextureFilter mag_filter = xenos::TextureFilter::kUseFetchConst;
    xenos::TextureFilter min_filter = xenos::TextureFilter::kUseFetchConst;
    xenos::TextureFilter mip_filter = xenos::TextureFilter::kUseFetchConst;
    xenos::AnisoFilter aniso_filter = xenos::AnisoFilter::kUseFetchConst;
    xenos::TextureFilter vol_mag_filter = xenos::TextureFilter::kUseFetchConst;
    xenos::TextureFilter vol_min_filter = xenos::TextureFilter::kUseFetchConst;
    bool use_computed_lod = true;
    bool use_register_lod = false;
    bool use_register_gradients = false;
    float lod_bias = 0.0f;
    float offset_x = 0.0f;
    float offset_y = 0.0f;
    float offset_z = 0.0f;
  };

  ucode::FetchOp opcode = ucode::FetchOp::kTextureFetch;
  const char* opcode_name = "";
  xenos::FetchOpDimension dimension{};
  bool is_predicated = false;
  bool predicate_condition = false;
  InstructionResult result;
  uint32_t operand_count = 0;
  std::array<InstructionOperand, 2> operands;  // The coordinates and the fetch constant.
  Attributes attributes;

  bool has_result() const { return result.target != ResultTarget::kNone; }
  // The fetched components that are used and can be other than zero.
  uint32_t GetNonZeroResultComponents() const;

  void Disassemble(string::StringBuffer* out) const;
};

struct ParsedAluInstruction {
  static constexpr uint32_t kNoStreamConstant = UINT32_MAX;

  ucode::VectorOpcode vector_opcode = ucode::VectorOpcode::kMax;
  ucode::ScalarOpcode scalar_opcode = ucode::ScalarOpcode::kRetainPrev;
  const char* vector_opcode_name = "";
  const char* scalar_opcode_name = "";
  bool is_predicated = false;
  bool predicate_condition = false;
  InstructionResult vector_result;
  InstructionResult scalar_result;
  uint32_t vector_operand_count = 0;
  std::array<InstructionOperand, 3> vector_operands;
  uint32_t scalar_operand_count = 0;
  std::array<InstructionOperand, 2> scalar_operands;

  // Whether the instruction has no effect at all.
  bool IsNop() const;
  // Whether a half is exactly the filler that an instruction without that half is encoded with.
  bool IsVectorOpDefaultNop() const;
  bool IsScalarOpDefaultNop() const;
  // The float constant that describes the stream, when this is the `mad` that sets eA.
  uint32_t GetMemExportStreamConstant() const;

  void Disassemble(string::StringBuffer* out) const;
};

void ParseControlFlowExec(const ucode::ControlFlowExecInstruction& cf, uint32_t cf_index,
                          ParsedExecInstruction& out);
void ParseControlFlowCondExec(const ucode::ControlFlowCondExecInstruction& cf, uint32_t cf_index,
                              ParsedExecInstruction& out);
void ParseControlFlowCondExecPred(const ucode::ControlFlowCondExecPredInstruction& cf,
                                  uint32_t cf_index, ParsedExecInstruction& out);
void ParseControlFlowLoopStart(const ucode::ControlFlowLoopStartInstruction& cf, uint32_t cf_index,
                               ParsedLoopStartInstruction& out);
void ParseControlFlowLoopEnd(const ucode::ControlFlowLoopEndInstruction& cf, uint32_t cf_index,
                             ParsedLoopEndInstruction& out);
void ParseControlFlowCondCall(const ucode::ControlFlowCondCallInstruction& cf, uint32_t cf_index,
                              ParsedCallInstruction& out);
void ParseControlFlowReturn(const ucode::ControlFlowReturnInstruction& cf, uint32_t cf_index,
                            ParsedReturnInstruction& out);
void ParseControlFlowCondJmp(const ucode::ControlFlowCondJmpInstruction& cf, uint32_t cf_index,
                             ParsedJumpInstruction& out);
void ParseControlFlowAlloc(const ucode::ControlFlowAllocInstruction& cf, uint32_t cf_index,
                           bool is_vertex_shader, ParsedAllocInstruction& out);

// Returns whether `fetch` is a full fetch, which the caller then keeps as the last full one.
bool ParseVertexFetchInstruction(const ucode::VertexFetchInstruction& fetch,
                                 const ucode::VertexFetchInstruction& last_full_fetch,
                                 ParsedVertexFetchInstruction& out);
void ParseTextureFetchInstruction(const ucode::TextureFetchInstruction& fetch,
                                  ParsedTextureFetchInstruction& out);
void ParseFetchInstructionResult(uint32_t dest_register, uint32_t dest_swizzle, bool is_relative,
                                 InstructionResult& out);

// An export that the shader type lacks is logged and writes nothing.
void ParseAluInstruction(const ucode::AluInstruction& alu, xenos::ShaderType shader_type,
                         ParsedAluInstruction& out);
void ParseAluInstructionOperand(const ucode::AluInstruction& alu, uint32_t source_number,
                                uint32_t component_count, InstructionOperand& out);

}  // namespace qor::graphics
