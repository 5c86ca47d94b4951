// The text of each parsed instruction in a shader's listing.
#include <span>

#include "qor/graphics/shader/instructions.h"
#include "qor/graphics/shader/vertex_format.h"

namespace qor::graphics {
namespace {

using string::StringBuffer;
using Addressing = InstructionStorageAddressingMode;

// Sets fetch and ALU lines deeper than the control-flow lines around them.
constexpr const char* kInstructionIndent = "   ";

// The string follows the order of `SwizzleSource`, so `kOne`, number 5, gives `1`. The source must
// be one of those six values, as nothing checks the index.
char ComponentCharacter(SwizzleSource source) { return "xyzw01"[static_cast<uint32_t>(source)]; }

// All three prefixes are six characters wide, which keeps the opcodes in one column. The condition
// is ignored without predication.
const char* PredicatePrefix(bool is_predicated, bool condition) {
  if (!is_predicated) return "      ";
  return condition ? " (p0) " : "(!p0) ";
}

// After an `r`, index 5 reads `r5` when absolute and `r[5+aL]` when loop-relative. A relative
// index has brackets in any case; `in_brackets` matters just for an absolute one.
void AppendIndex(uint32_t index, Addressing mode, bool in_brackets, StringBuffer* out) {
  if (mode != Addressing::kAbsolute) {
    out->AppendFormat("[{}+{}]", index, mode == Addressing::kLoopRelative ? "aL" : "a0");
  } else if (in_brackets) {
    out->AppendFormat("[{}]", index);
  } else {
    out->AppendFormat("{}", index);
  }
}

void DisassembleResultOperand(const InstructionResult& result, StringBuffer* out) {
  struct TargetName {
    const char* name;
    bool is_indexed;
  };
  // By `ResultTarget`.
  constexpr TargetName kTargets[] = {{"", false},     {"r", true},     {"o", true},
                                     {"oPos", false}, {"oPts", false}, {"eA", false},
                                     {"eM", true},    {"oC", true},    {"oDepth", false}};
  // The lookup is unchecked, so the table needs one entry for each `ResultTarget`, in the order of
  // the enum.
  const TargetName& target = kTargets[static_cast<uint32_t>(result.target)];
  out->Append(target.name);
  if (target.is_indexed) AppendIndex(result.index, result.addressing_mode, false, out);
  // A lone underscore shows that nothing is written, which a missing suffix would not: that stands
  // for all four components in their own places.
  if (!result.write_mask) {
    out->Append("._");
  } else if (result.write_mask != 0b1111 || result.components != kIdentitySwizzle) {
    out->Append('.');
    // A mask of 0b0101 with the identity swizzle gives `.x_z_`. Each position shows what it
    // receives, so constants appear as `0` or `1`.
    for (uint32_t i = 0; i < 4; ++i) {
      out->Append(result.write_mask >> i & 1 ? ComponentCharacter(result.components[i]) : '_');
    }
  }
}

// Handles registers and float constants; the fetch listings write their `vf` and `tf` constants
// themselves. Because `_abs` comes between the letter and the number, an absolute value forces
// brackets, as in `-c_abs[12].x`.
void DisassembleSourceOperand(const InstructionOperand& operand, StringBuffer* out) {
  if (operand.is_negated) out->Append('-');
  if (operand.source == OperandSource::kRegister) out->Append('r');
  if (operand.source == OperandSource::kFloatConstant) out->Append('c');
  if (operand.is_absolute_value) out->Append("_abs");
  AppendIndex(operand.index, operand.addressing_mode, operand.is_absolute_value, out);
  // An operand with fewer than four components does not count as identity, so its swizzle is
  // printed and shows how many components are read.
  if (operand.HasIdentitySwizzle()) return;
  out->Append('.');
  for (uint32_t i = 0; i < operand.component_count; ++i) {
    out->Append(ComponentCharacter(operand.components[i]));
  }
}

// A bool-constant jump to 12 reads `cjmp !b3, L12`, while a predicated one reads `(!p0) jmp L12`:
// the first puts its condition after the name, the second before it.
void DisassembleBranch(const ParsedBranchInstruction& branch, const char* name, StringBuffer* out) {
  out->Append(PredicatePrefix(branch.type == ConditionType::kPredicated, branch.condition));
  if (branch.type == ConditionType::kBoolConstant) {
    out->AppendFormat("c{} {}b{}, ", name, branch.condition ? "" : "!", branch.bool_constant_index);
  } else {
    out->AppendFormat("{} ", name);
  }
  out->AppendFormat("L{}\n", branch.target_address);
}

// A format without an info entry is shown by its number, or left out if that number is zero.
void AppendDataFormat(xenos::VertexFormat format, StringBuffer* out) {
  if (const VertexFormatInfo* info = VertexFormatInfo::Get(format)) {
    out->AppendFormat(", DataFormat={}", info->name);
  } else if (const auto number = static_cast<uint32_t>(format)) {
    out->AppendFormat(", DataFormat={}", number);
  }
}

void AppendFilter(const char* label, xenos::TextureFilter filter, StringBuffer* out) {
  constexpr const char* kNames[] = {"point", "linear", "basemap"};
  // This must come before the lookup, as the table has no name for the fetch constant's own
  // setting.
  if (filter == xenos::TextureFilter::kUseFetchConst) return;
  out->AppendFormat(", {}={}", label, kNames[static_cast<uint32_t>(filter)]);
}

void AppendFilters(const ParsedTextureFetchInstruction::Attributes& attributes, StringBuffer* out) {
  constexpr const char* kAnisoNames[] = {"disabled", "max1to1",  "max2to1", "max4to1",
                                         "max8to1",  "max16to1", "keep"};
  AppendFilter("MagFilter", attributes.mag_filter, out);
  AppendFilter("MinFilter", attributes.min_filter, out);
  AppendFilter("MipFilter", attributes.mip_filter, out);
  // Any other value indexes the table directly and so has to be below 7.
  if (attributes.aniso_filter != xenos::AnisoFilter::kUseFetchConst) {
    out->AppendFormat(", AnisoFilter={}",
                      kAnisoNames[static_cast<uint32_t>(attributes.aniso_filter)]);
  }
  AppendFilter("VolMagFilter", attributes.vol_mag_filter, out);
  AppendFilter("VolMinFilter", attributes.vol_min_filter, out);
}

void AppendUnlessZero(const char* label, float value, StringBuffer* out) {
  // The `g` format drops trailing zeros, so a bias of one half prints as `LODBias=0.5`.
  if (value != 0.0f) out->AppendFormat(", {}={:g}", label, value);
}

// Writes one half of an ALU instruction and ends its line. The destination comes first in every
// case, so each operand can start with a comma.
void DisassembleAluHalf(const char* name, const InstructionResult& result,
                        std::span<const InstructionOperand> operands, StringBuffer* out) {
  out->AppendFormat("{}{} ", name, result.is_clamped ? "_sat" : "");
  DisassembleResultOperand(result, out);
  for (const InstructionOperand& operand : operands) {
    out->Append(", ");
    DisassembleSourceOperand(operand, out);
  }
  out->Append('\n');
}

}  // namespace

void ParsedExecInstruction::Disassemble(StringBuffer* out) const {
  out->AppendFormat("{}{}", PredicatePrefix(type == Type::kPredicated, condition), opcode_name);
  if (type == Type::kBoolConstant) {
    // The comma separates the constant from the yield note and is needed only if both are there,
    // as in `cexec !b4, Yield=true`.
    out->AppendFormat(" {}b{}{}", condition ? "" : "!", bool_constant_index, is_yield ? "," : "");
  }
  if (is_yield) out->Append(" Yield=true");
  // A clean predicate is the default, so just the exception is noted, in the form of a trailing
  // remark.
  if (!is_predicate_clean) out->Append("    // PredicateClean=false");
  out->Append('\n');
}

void ParsedLoopStartInstruction::Disassemble(StringBuffer* out) const {
  out->AppendFormat("      loop i{}, L{}{}\n", loop_constant_index, loop_skip_address,
                    is_repeat ? ", Repeat=true" : "");
}

void ParsedLoopEndInstruction::Disassemble(StringBuffer* out) const {
  // The prefix is the condition of the predicated break, and stays blank for a plain loop end.
  out->AppendFormat("{}endloop i{}, L{}\n",
                    PredicatePrefix(is_predicated_break, predicate_condition), loop_constant_index,
                    loop_body_address);
}

void ParsedCallInstruction::Disassemble(StringBuffer* out) const {
  DisassembleBranch(*this, "call", out);
}

void ParsedJumpInstruction::Disassemble(StringBuffer* out) const {
  DisassembleBranch(*this, "jmp", out);
}

void ParsedReturnInstruction::Disassemble(StringBuffer* out) const { out->Append("      ret\n"); }

void ParsedAllocInstruction::Disassemble(StringBuffer* out) const {
  out->Append("      alloc ");
  // The count is printed for memory exports alone, and `kNone` leaves the bare `alloc`.
  switch (type) {
    case ucode::AllocType::kNone:
      break;
    case ucode::AllocType::kPosition:
      out->Append("position");
      break;
    case ucode::AllocType::kInterpolatorsOrColors:
      out->Append(is_vertex_shader ? "interpolators" : "colors");
      break;
    case ucode::AllocType::kMemory:
      out->AppendFormat("export = {}", count);
      break;
  }
  out->Append('\n');
}

void ParsedVertexFetchInstruction::Disassemble(StringBuffer* out) const {
  out->AppendFormat("{}{}{} ", kInstructionIndent,
                    PredicatePrefix(is_predicated, predicate_condition), opcode_name);
  DisassembleResultOperand(result, out);
  // A mini fetch takes its index register, constant and stride from the last full fetch. The
  // record holds them, but the listing leaves them out because the instruction itself does not
  // state them. For a full fetch, constant 0 is listed as `vf95` and constant 95 as `vf0`.
  if (!is_mini_fetch) {
    out->Append(", ");
    DisassembleSourceOperand(operands[0], out);
    // Listings number the vertex fetch constants from the top down.
    out->AppendFormat(", vf{}", 95 - static_cast<int32_t>(operands[1].index));
    if (attributes.is_index_rounded) out->Append(", RoundIndex=true");
  }
  if (attributes.exp_adjust) out->AppendFormat(", ExpAdjust={}", attributes.exp_adjust);
  if (attributes.offset) out->AppendFormat(", Offset={}", attributes.offset);
  AppendDataFormat(attributes.data_format, out);
  if (!is_mini_fetch && attributes.stride) out->AppendFormat(", Stride={}", attributes.stride);
  if (attributes.is_signed) out->Append(", Signed=true");
  if (attributes.is_integer) out->Append(", NumFormat=integer");
  // The field is one less than the count, so a stored 3 prints as 4 and a count of one is not
  // mentioned.
  if (attributes.prefetch_count) {
    out->AppendFormat(", PrefetchCount={}", attributes.prefetch_count + 1);
  }
  out->Append('\n');
}

void ParsedTextureFetchInstruction::Disassemble(StringBuffer* out) const {
  using xenos::FetchOpDimension;
  out->AppendFormat("{}{}{} ", kInstructionIndent,
                    PredicatePrefix(is_predicated, predicate_condition), opcode_name);
  // Operations that set the LOD or a gradient have no destination, so their source operand
  // directly follows the name.
  if (has_result()) {
    DisassembleResultOperand(result, out);
    out->Append(", ");
  }
  // An unknown opcode has no operands. Its attributes are still the defaults, so nothing but its
  // name is printed.
  if (operand_count >= 1) DisassembleSourceOperand(operands[0], out);
  if (operand_count >= 2) out->AppendFormat(", tf{}", operands[1].index);
  if (!attributes.fetch_valid_only) out->Append(", FetchValidOnly=false");
  if (attributes.unnormalized_coordinates) out->Append(", UnnormalizedTextureCoords=true");
  AppendFilters(attributes, out);
  if (!attributes.use_computed_lod) out->Append(", UseComputedLOD=false");
  if (attributes.use_register_lod) out->Append(", UseRegisterLOD=true");
  if (attributes.use_register_gradients) out->Append(", UseRegisterGradients=true");
  AppendUnlessZero("LODBias", attributes.lod_bias, out);
  AppendUnlessZero("OffsetX", attributes.offset_x, out);
  // Offsets are shown just for axes that the dimension has: X for 1D, X and Y for 2D, all three
  // for 3D and cube. The comparisons rely on the numeric order of the dimensions.
  if (dimension > FetchOpDimension::k1D) AppendUnlessZero("OffsetY", attributes.offset_y, out);
  if (dimension > FetchOpDimension::k2D) AppendUnlessZero("OffsetZ", attributes.offset_z, out);
  out->Append('\n');
}

void ParsedAluInstruction::Disassemble(StringBuffer* out) const {
  const char* predicate = PredicatePrefix(is_predicated, predicate_condition);
  // A half that is mere filler is not listed.
  const bool has_vector = !IsVectorOpDefaultNop();
  const bool has_scalar = !IsScalarOpDefaultNop();
  out->AppendFormat("{}{}", kInstructionIndent, predicate);
  if (has_vector) {
    DisassembleAluHalf(vector_opcode_name, vector_result,
                       std::span(vector_operands).first(vector_operand_count), out);
  }
  // When both halves are present, the scalar one gets a line of its own and repeats the predicate,
  // which applies to both. A scalar half alone follows the prefix already written.
  if (has_vector && has_scalar) out->AppendFormat("              + {}", predicate);
  if (has_scalar) {
    // The operand count must not exceed the array's size, here 2 and for the vector half 3, since
    // `first` requires that.
    DisassembleAluHalf(scalar_opcode_name, scalar_result,
                       std::span(scalar_operands).first(scalar_operand_count), out);
  }
  // The line has so far just its prefix, so it still needs a name and a line break.
  if (!has_vector && !has_scalar) out->Append("nop\n");
}

}  // namespace qor::graphics
