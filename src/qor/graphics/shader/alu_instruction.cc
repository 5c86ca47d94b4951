// Parsing of ALU instructions, and the queries on operands and results.
#include "qor/base/bits.h"
#include "qor/graphics/shader/instructions.h"
#include "qor/logging/log.h"

namespace qor::graphics {
namespace {

using Addressing = InstructionStorageAddressingMode;
using ucode::ExportRegister;

// A run of export registers that belong to one target.
struct ExportRange {
  ExportRegister first;
  uint32_t count;
  ResultTarget target;
  // Empty when shaders of either type may write the range.
  std::optional<xenos::ShaderType> only_in;
};

// A register number is looked up together with the shader type, so that a number may name one
// target in a vertex shader and another in a pixel shader.
constexpr ExportRange kExportRanges[] = {
    {ExportRegister::kVSInterpolator0, xenos::kMaxInterpolators, ResultTarget::kInterpolator,
     xenos::ShaderType::kVertex},
    {ExportRegister::kVSPosition, 1, ResultTarget::kPosition, xenos::ShaderType::kVertex},
    {ExportRegister::kVSPointSizeEdgeKill, 1, ResultTarget::kPointSizeEdgeKill,
     xenos::ShaderType::kVertex},
    {ExportRegister::kPSColor0, 4, ResultTarget::kColor, xenos::ShaderType::kPixel},
    {ExportRegister::kPSDepth, 1, ResultTarget::kDepth, xenos::ShaderType::kPixel},
    {ExportRegister::kExportAddress, 1, ResultTarget::kExportAddress, std::nullopt},
    {ExportRegister::kExportData0, ucode::kExportDataRegisterCount, ResultTarget::kExportData,
     std::nullopt},
};

InstructionResult ExportDestination(uint32_t export_register, xenos::ShaderType shader_type) {
  for (const ExportRange& range : kExportRanges) {
    // The subtraction is unsigned, so one comparison checks both ends of the range. Register 2
    // against a first register of 5 gives 0xFFFFFFFD, which no count reaches. An empty only_in
    // falls back to the current shader type and so matches.
    const uint32_t index = export_register - static_cast<uint32_t>(range.first);
    if (index < range.count && range.only_in.value_or(shader_type) == shader_type) {
      return {.target = range.target, .index = index};
    }
  }
  QOR_GPU_LOG_ERROR("ShaderTranslator::ParseAluInstruction: Unsupported write to export {}",
                    export_register);
  return {};
}

// A relative destination can be offset by the loop index alone; unlike a source, it has no form
// that uses the address register.
InstructionResult RegisterDestination(uint32_t index, bool is_relative) {
  return {.target = ResultTarget::kRegister,
          .index = index,
          .addressing_mode = is_relative ? Addressing::kLoopRelative : Addressing::kAbsolute};
}

// The destinations must be assigned first, because each assignment replaces the whole result,
// including the clamp, mask and components that are set below it.
void ParseResults(const ucode::AluInstruction& alu, xenos::ShaderType shader_type,
                  InstructionResult& vector, InstructionResult& scalar) {
  if (alu.is_export) {
    // An export has a single destination: both halves go to the register named by the vector half,
    // and scalar_dest is not read.
    vector = scalar = ExportDestination(alu.vector_dest, shader_type);
  } else {
    vector = RegisterDestination(alu.vector_dest, alu.is_vector_dest_relative);
    scalar = RegisterDestination(alu.scalar_dest, alu.is_scalar_dest_relative);
  }
  vector.is_clamped = alu.is_vector_clamped;
  // Components forced to zero are written too, so they join the mask. A write mask of 0b0011 with
  // a zero mask of 0b0100 gives 0b0111, where z comes from the constant and not from the
  // operation.
  vector.write_mask = alu.vector_write_mask | alu.constant_zero_mask();
  for (uint32_t i : SetBits(alu.constant_zero_mask())) vector.components[i] = SwizzleSource::kZero;
  for (uint32_t i : SetBits(alu.constant_one_mask())) vector.components[i] = SwizzleSource::kOne;
  scalar.is_clamped = alu.is_scalar_clamped;
  scalar.write_mask = alu.scalar_value_mask();
}

InstructionOperand MakeOperand(const ucode::AluSource& source, uint32_t component_count) {
  InstructionOperand operand{
      .source = source.is_register ? OperandSource::kRegister : OperandSource::kFloatConstant,
      .index = source.index,
      .is_negated = source.is_negated,
      .is_absolute_value = source.is_absolute_value,
      .component_count = component_count};
  // The a0 bit is looked at only for a relative source, where it chooses between the address
  // register and the loop index.
  if (source.is_relative) {
    operand.addressing_mode =
        source.is_a0_relative ? Addressing::kAddressRegisterRelative : Addressing::kLoopRelative;
  }
  for (uint32_t i = 0; i < component_count; ++i) {
    // Operands of one or two components use the scalar selectors, wider ones the vector swizzle.
    // The cast relies on SwizzleSource numbering x to w in the order of the selectors.
    operand.components[i] = static_cast<SwizzleSource>(
        component_count <= 2 ? source.scalar_component(i) : source.component(i));
  }
  return operand;
}

// A scalar operation with one operand reads source 3, the same one that a vector operation with
// three operands uses. With two operands it reads a constant and a register instead, and with none
// the operands are left untouched.
void ParseScalarOperands(const ucode::AluInstruction& alu, ParsedAluInstruction& out) {
  const ucode::ScalarOpcodeInfo& info = ucode::GetOpcodeInfo(alu.scalar_opcode);
  out.scalar_operand_count = info.operand_count;
  if (info.operand_count == 1) {
    ParseAluInstructionOperand(alu, 3, info.two_components ? 2 : 1, out.scalar_operands[0]);
  } else if (info.operand_count == 2) {
    const ucode::AluSource temporary = alu.scalar_register_source();
    out.scalar_operands = {MakeOperand(alu.scalar_constant_source(), 1), MakeOperand(temporary, 1)};
    // MakeOperand has filled in selector 0, which belongs to the constant. The register takes
    // selector 1, so its component is replaced.
    out.scalar_operands[1].components[0] =
        static_cast<SwizzleSource>(temporary.scalar_component(1));
  }
}

bool IsUnmodified(const InstructionOperand& operand, OperandSource source) {
  return operand.source == source && operand.addressing_mode == Addressing::kAbsolute &&
         !operand.is_negated && !operand.is_absolute_value && operand.HasIdentitySwizzle();
}

bool IsPlainRegisterZero(const InstructionOperand& operand) {
  return IsUnmodified(operand, OperandSource::kRegister) && operand.index == 0;
}

// Writing nothing is not enough. A result that names register 5, is addressed relatively or is
// clamped differs from the default encoding, and so does not count as filler. For an export the
// index is not considered.
bool IsFillerResult(const InstructionResult& result) {
  if (result.write_mask || result.is_clamped) return false;
  return result.target != ResultTarget::kRegister ||
         (result.index == 0 && result.addressing_mode == Addressing::kAbsolute);
}

}  // namespace

// These are components of the operation's value, not of the destination. If x and y are both
// written from the value's x, the write mask is 0b0011 but the answer is 0b0001. Constant zeros
// and ones lie beyond kW and add nothing.
uint32_t InstructionResult::GetUsedResultComponents() const {
  uint32_t used = 0;
  for (uint32_t i : SetBits(GetUsedWriteMask())) {
    if (components[i] <= SwizzleSource::kW) used |= 1u << static_cast<uint32_t>(components[i]);
  }
  return used;
}

// Bit i is set if both operands read the same component at position i. For the same register, xyzw
// against xxzz gives 0b0101. Any difference in register, addressing or modifiers makes the whole
// answer 0.
uint32_t InstructionOperand::GetIdenticalComponents(const InstructionOperand& other) const {
  if (source != other.source || index != other.index || addressing_mode != other.addressing_mode ||
      is_negated != other.is_negated || is_absolute_value != other.is_absolute_value) {
    return 0;
  }
  uint32_t identical = 0;
  for (uint32_t i = 0; i < 4; ++i) {
    if (GetComponent(i) == other.GetComponent(i)) identical |= 1u << i;
  }
  return identical;
}

void ParseAluInstructionOperand(const ucode::AluInstruction& alu, uint32_t source_number,
                                uint32_t component_count, InstructionOperand& out) {
  out = MakeOperand(alu.source(source_number), component_count);
}

void ParseAluInstruction(const ucode::AluInstruction& alu, xenos::ShaderType shader_type,
                         ParsedAluInstruction& out) {
  const ucode::VectorOpcodeInfo& vector_info = ucode::GetOpcodeInfo(alu.vector_opcode);
  out.vector_opcode = alu.vector_opcode;
  out.scalar_opcode = alu.scalar_opcode;
  out.vector_opcode_name = vector_info.name;
  out.scalar_opcode_name = ucode::GetOpcodeInfo(alu.scalar_opcode).name;
  out.is_predicated = alu.is_predicated;
  out.predicate_condition = alu.predicate_condition;
  ParseResults(alu, shader_type, out.vector_result, out.scalar_result);
  out.vector_operand_count = vector_info.operand_count();
  for (uint32_t i = 0; i < out.vector_operand_count; ++i) {
    // Sources are numbered from 1, so operand 0 is source 1.
    ParseAluInstructionOperand(alu, i + 1, 4, out.vector_operands[i]);
  }
  ParseScalarOperands(alu, out);
}

// Opcode flags mark effects beyond the result, such as killing, so an operation with any flag is
// kept even if it writes nothing. The scalar flags need no test, since the scalar opcode is
// already fixed.
bool ParsedAluInstruction::IsNop() const {
  return scalar_opcode == ucode::ScalarOpcode::kRetainPrev && !scalar_result.GetUsedWriteMask() &&
         !vector_result.GetUsedWriteMask() && !ucode::GetOpcodeInfo(vector_opcode).flags;
}

// This is stricter than IsNop: the vector half must be a max of register 0 with itself, free of
// modifiers and swizzles, and its result must be filler.
bool ParsedAluInstruction::IsVectorOpDefaultNop() const {
  if (vector_opcode != ucode::VectorOpcode::kMax || !IsFillerResult(vector_result) ||
      !IsPlainRegisterZero(vector_operands[0]) || !IsPlainRegisterZero(vector_operands[1])) {
    return false;
  }
  // An export with two empty halves keeps its vector half, so that its target stays visible.
  return vector_result.target == ResultTarget::kRegister || !IsScalarOpDefaultNop();
}

bool ParsedAluInstruction::IsScalarOpDefaultNop() const {
  return scalar_opcode == ucode::ScalarOpcode::kRetainPrev && IsFillerResult(scalar_result);
}

// The address has to be a multiply-add whose third operand is the stream constant. A clamp, a
// missing component or a modified, swizzled or relative constant would make the address something
// other than that constant plus an offset, so kNoStreamConstant is returned.
uint32_t ParsedAluInstruction::GetMemExportStreamConstant() const {
  const bool sets_address = vector_result.target == ResultTarget::kExportAddress &&
                            vector_opcode == ucode::VectorOpcode::kMad &&
                            vector_result.GetUsedResultComponents() == 0b1111 &&
                            !vector_result.is_clamped &&
                            IsUnmodified(vector_operands[2], OperandSource::kFloatConstant);
  return sets_address ? vector_operands[2].index : kNoStreamConstant;
}

}  // namespace qor::graphics
