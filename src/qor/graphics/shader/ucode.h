// The instruction words of the guest's unified shader microcode, in host byte order.
//
// A shader begins with its control-flow program: 48-bit instructions, packed two to three words
// and numbered by control-flow index. The 96-bit ALU and fetch instructions that its exec clauses
// name follow, addressed in units of three words from the start of the shader.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <span>

#include "qor/graphics/guest/xenos.h"
#include "qor/graphics/shader/opcodes.h"

namespace qor::graphics::ucode {

inline constexpr uint32_t kTemporaryRegisterCount = 64;
inline constexpr uint32_t kExportDataRegisterCount = 5;

// The clause that every exec form begins with.
struct Clause {
  uint32_t address : 12;
  uint32_t count : 3;
  uint32_t is_yield : 1;
  uint32_t sequence : 12;
  uint32_t : 4;
};

// A clause's sequence holds two bits for each of its instructions.
constexpr bool IsFetchSlot(uint32_t sequence, uint32_t slot) { return sequence >> (2 * slot) & 1; }
constexpr bool IsSerializedSlot(uint32_t sequence, uint32_t slot) {
  return sequence >> (2 * slot) & 2;
}

struct ControlFlowExecInstruction {
  Clause clause;
  uint32_t : 9;
  uint32_t is_predicate_clean : 1;
  uint32_t : 2;
  CfOpcode opcode : 4;
};

struct ControlFlowCondExecInstruction {
  Clause clause;
  uint32_t : 2;
  uint32_t bool_constant : 8;
  uint32_t condition : 1;
  uint32_t : 1;
  CfOpcode opcode : 4;
};

struct ControlFlowCondExecPredInstruction {
  Clause clause;
  uint32_t : 9;
  uint32_t is_predicate_clean : 1;
  uint32_t condition : 1;
  uint32_t : 1;
  CfOpcode opcode : 4;
};

struct ControlFlowLoopStartInstruction {
  uint32_t address : 13;  // Where to go on when the loop is skipped.
  uint32_t is_repeat : 1;
  uint32_t : 2;
  uint32_t loop_constant : 5;
  uint32_t : 11;
  uint32_t : 12;
  CfOpcode opcode : 4;
};

struct ControlFlowLoopEndInstruction {
  uint32_t address : 13;  // The start of the loop's body.
  uint32_t : 3;
  uint32_t loop_constant : 5;
  uint32_t is_predicated_break : 1;
  uint32_t : 10;
  uint32_t : 10;
  uint32_t condition : 1;
  uint32_t : 1;
  CfOpcode opcode : 4;
};

// Calls and jumps have the same fields.
struct ControlFlowBranchInstruction {
  uint32_t address : 13;
  uint32_t is_unconditional : 1;
  uint32_t is_predicated : 1;
  uint32_t : 17;
  uint32_t : 2;
  uint32_t bool_constant : 8;
  uint32_t condition : 1;
  uint32_t : 1;
  CfOpcode opcode : 4;
};
using ControlFlowCondCallInstruction = ControlFlowBranchInstruction;
using ControlFlowCondJmpInstruction = ControlFlowBranchInstruction;

struct ControlFlowReturnInstruction {
  uint32_t : 32;
  uint32_t : 12;
  CfOpcode opcode : 4;
};

struct ControlFlowAllocInstruction {
  uint32_t size : 3;
  uint32_t : 29;
  uint32_t : 9;
  AllocType type : 2;
  uint32_t : 1;
  CfOpcode opcode : 4;
};

// One unpacked control-flow instruction of any form.
struct ControlFlowInstruction {
  uint32_t dword_0 = 0;
  uint32_t dword_1 = 0;  // Only the low 16 bits are used.

  CfOpcode opcode() const { return As<ControlFlowReturnInstruction>().opcode; }

  // Of an exec form.
  Clause clause() const { return As<ControlFlowExecInstruction>().clause; }

  // The control-flow index that a loop start, loop end, call or jump names.
  std::optional<uint32_t> target() const {
    switch (opcode()) {
      case CfOpcode::kLoopStart:
      case CfOpcode::kLoopEnd:
      case CfOpcode::kCondCall:
      case CfOpcode::kCondJmp:
        return uint32_t{As<ControlFlowBranchInstruction>().address};
      default:
        return std::nullopt;
    }
  }

  template <typename Form>
  Form As() const {
    return std::bit_cast<Form>(*this);
  }
};

// Where one operand of an ALU instruction comes from, gathered from its scattered fields.
struct AluSource {
  uint32_t index;
  uint32_t swizzle;  // Two bits a component, each added to the component's own position.
  bool is_register;  // Otherwise a float constant.
  bool is_relative;
  bool is_a0_relative;  // Otherwise a relative index follows aL.
  bool is_absolute_value;
  bool is_negated;

  constexpr uint32_t component(uint32_t position) const {
    return ((swizzle >> (2 * position)) + position) & 3;
  }
  // A scalar operation takes its first value from position w and its second from position x.
  constexpr uint32_t scalar_component(uint32_t value) const { return component((value + 3) & 3); }
};

// A vector operation and a scalar operation that run together.
struct AluInstruction {
  uint32_t vector_dest : 6;  // The export register of both results when exporting.
  uint32_t is_vector_dest_relative : 1;
  uint32_t abs_constants : 1;
  uint32_t scalar_dest : 6;
  uint32_t is_scalar_dest_relative : 1;  // When exporting: unnamed components are written as 0.
  uint32_t is_export : 1;
  uint32_t vector_write_mask : 4;
  uint32_t scalar_write_mask : 4;
  uint32_t is_vector_clamped : 1;
  uint32_t is_scalar_clamped : 1;
  ScalarOpcode scalar_opcode : 6;

  uint32_t src3_swizzle : 8;
  uint32_t src2_swizzle : 8;
  uint32_t src1_swizzle : 8;
  uint32_t src3_negate : 1;
  uint32_t src2_negate : 1;
  uint32_t src1_negate : 1;
  uint32_t predicate_condition : 1;
  uint32_t is_predicated : 1;
  uint32_t constants_use_a0 : 1;
  uint32_t is_second_constant_relative : 1;
  uint32_t is_first_constant_relative : 1;

  uint32_t src3_index : 8;
  uint32_t src2_index : 8;
  uint32_t src1_index : 8;
  VectorOpcode vector_opcode : 5;
  uint32_t src3_is_register : 1;
  uint32_t src2_is_register : 1;
  uint32_t src1_is_register : 1;

  // Source 1, 2 or 3.
  constexpr AluSource source(uint32_t number) const {
    switch (number) {
      case 1:
        return src1_is_register ? Register(src1_index, src1_swizzle, src1_negate)
                                : Constant(src1_index, src1_swizzle, src1_negate, true);
      case 2:
        return src2_is_register ? Register(src2_index, src2_swizzle, src2_negate)
                                : Constant(src2_index, src2_swizzle, src2_negate, src1_is_register);
      default:
        return src3_is_register ? Register(src3_index, src3_swizzle, src3_negate)
                                : scalar_constant_source();
    }
  }

  // The operands of mulsc, addsc and subsc, which share the fields of source 3. The constant
  // supplies the operation's first value and the register its second.
  constexpr AluSource scalar_constant_source() const {
    return Constant(src3_index, src3_swizzle, src3_negate, src1_is_register && src2_is_register);
  }
  constexpr AluSource scalar_register_source() const {
    const uint32_t index = (static_cast<uint32_t>(scalar_opcode) & 1) |
                           uint32_t{src3_is_register} << 1 | (src3_swizzle & 0b111100u);
    AluSource result = Register(index, src3_swizzle, src3_negate);
    result.is_absolute_value = abs_constants;
    return result;
  }

  // What each component of the destination receives. Only exports have the two constants.
  constexpr uint32_t constant_one_mask() const {
    return is_export ? vector_write_mask & scalar_write_mask : 0;
  }
  constexpr uint32_t constant_zero_mask() const {
    return is_export && is_scalar_dest_relative ? ~(vector_write_mask | scalar_write_mask) & 15 : 0;
  }
  constexpr uint32_t vector_value_mask() const { return vector_write_mask & ~constant_one_mask(); }
  constexpr uint32_t scalar_value_mask() const { return scalar_write_mask & ~constant_one_mask(); }

 private:
  static constexpr AluSource Register(uint32_t index_byte, uint32_t swizzle, bool is_negated) {
    return {.index = index_byte & 0x3F,
            .swizzle = swizzle,
            .is_register = true,
            .is_relative = (index_byte & 0x40) != 0,
            .is_a0_relative = false,
            .is_absolute_value = (index_byte & 0x80) != 0,
            .is_negated = is_negated};
  }
  constexpr AluSource Constant(uint32_t index, uint32_t swizzle, bool is_negated,
                               bool is_first) const {
    return {
        .index = index,
        .swizzle = swizzle,
        .is_register = false,
        .is_relative = (is_first ? is_first_constant_relative : is_second_constant_relative) != 0,
        .is_a0_relative = constants_use_a0 != 0,
        .is_absolute_value = abs_constants != 0,
        .is_negated = is_negated};
  }
};

// What one component of a fetch's destination receives.
enum class FetchSelector : uint32_t { kX, kY, kZ, kW, kZero, kOne, kAlsoZero, kKeep };

constexpr FetchSelector GetFetchSelector(uint32_t dest_swizzle, uint32_t component) {
  return static_cast<FetchSelector>(dest_swizzle >> (3 * component) & 7);
}

struct VertexFetchInstruction {
  FetchOp opcode : 5;
  uint32_t src_register : 6;
  uint32_t is_src_relative : 1;
  uint32_t dest_register : 6;
  uint32_t is_dest_relative : 1;
  uint32_t : 1;
  uint32_t constant_slot : 5;
  uint32_t constant_sub_index : 2;
  uint32_t prefetch_count : 3;  // One less than the count.
  uint32_t src_component : 2;

  uint32_t dest_swizzle : 12;
  uint32_t is_signed : 1;
  uint32_t is_integer : 1;
  uint32_t signed_range_mode : 1;
  uint32_t is_index_rounded : 1;
  xenos::VertexFormat data_format : 6;
  uint32_t : 2;
  int32_t exp_adjust : 6;
  uint32_t is_mini_fetch : 1;  // Reads the vertex that the last full fetch addressed.
  uint32_t is_predicated : 1;

  uint32_t stride : 8;  // In words, like the offset.
  int32_t offset : 23;
  uint32_t predicate_condition : 1;

  // The fields can also name 96, which is no constant and reads as all zeros.
  constexpr uint32_t fetch_constant() const { return constant_slot * 3 + constant_sub_index; }
};

struct TextureFetchInstruction {
  FetchOp opcode : 5;
  uint32_t src_register : 6;
  uint32_t is_src_relative : 1;
  uint32_t dest_register : 6;
  uint32_t is_dest_relative : 1;
  uint32_t fetch_valid_only : 1;
  uint32_t fetch_constant : 5;
  uint32_t unnormalized_coordinates : 1;
  uint32_t src_swizzle : 6;

  uint32_t dest_swizzle : 12;
  xenos::TextureFilter mag_filter : 2;
  xenos::TextureFilter min_filter : 2;
  xenos::TextureFilter mip_filter : 2;
  xenos::AnisoFilter aniso_filter : 3;
  uint32_t : 3;
  xenos::TextureFilter vol_mag_filter : 2;
  xenos::TextureFilter vol_min_filter : 2;
  uint32_t use_computed_lod : 1;
  uint32_t use_register_lod : 1;
  uint32_t : 1;
  uint32_t is_predicated : 1;

  uint32_t use_register_gradients : 1;
  uint32_t : 1;
  int32_t lod_bias : 7;  // In sixteenths.
  uint32_t : 5;
  xenos::FetchOpDimension dimension : 2;
  int32_t offset_x : 5;  // In halves of a texel.
  int32_t offset_y : 5;
  int32_t offset_z : 5;
  uint32_t predicate_condition : 1;
};

// The three words of one instruction of a clause; the clause's sequence tells ALU from fetch.
struct ClauseInstruction {
  std::array<uint32_t, 3> words;

  bool is_vertex_fetch() const { return vertex_fetch().opcode == FetchOp::kVertexFetch; }

  AluInstruction alu() const { return std::bit_cast<AluInstruction>(words); }
  VertexFetchInstruction vertex_fetch() const {
    return std::bit_cast<VertexFetchInstruction>(words);
  }
  TextureFetchInstruction texture_fetch() const {
    return std::bit_cast<TextureFetchInstruction>(words);
  }
};

// A view of a shader's words that never reads outside them.
class Program {
 public:
  Program() = default;
  explicit Program(std::span<const uint32_t> words) : words_(words) {}

  // The number of three-word units: control-flow pairs and instructions together.
  uint32_t unit_count() const { return static_cast<uint32_t>(words_.size() / 3); }

  // The number of control-flow pairs. The program has no length field: it stops where the first
  // instruction of any clause lies.
  uint32_t FindPairBound() const {
    uint32_t bound = unit_count();
    for (uint32_t index = 0; index / 2 < bound; ++index) {
      const ControlFlowInstruction cf = control_flow(index);
      if (IsExec(cf.opcode())) bound = std::min<uint32_t>(bound, cf.clause().address);
    }
    return bound;
  }

  // An index outside the words gives a no-operation.
  ControlFlowInstruction control_flow(uint32_t index) const {
    const auto pair = instruction(index / 2);
    if (!pair) return {};
    const auto [w0, w1, w2] = pair->words;
    if (index % 2 == 0) return {w0, w1 & 0xFFFF};
    return {w1 >> 16 | w2 << 16, w2 >> 16};
  }

  std::optional<ClauseInstruction> instruction(uint32_t address) const {
    if (address >= unit_count()) return std::nullopt;
    const uint32_t* first = &words_[size_t{address} * 3];
    return ClauseInstruction{{first[0], first[1], first[2]}};
  }

 private:
  std::span<const uint32_t> words_;
};

}  // namespace qor::graphics::ucode
