#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace recompiler {

// Where an instruction keeps its register numbers, and how it forms an address if it does.
enum class Format : uint8_t {
  kRegisters,
  kDisplacement,
  // The two low bits of the displacement belong to the opcode.
  kAlignedDisplacement,
  kIndexed,
  // The VMX128 formats scatter the upper bits of their seven-bit register numbers over the word.
  kVector128,
  kVector128Indexed,
  // Three-operand encodings of four-operand instructions, whose target is also vB, or also vC.
  kVector128TargetIsB,
  kVector128TargetIsC,
};

// Which bit of the word makes an instruction report its result in the condition register.
enum class RecordBit : uint32_t { kNone = 0, kScalar = 0x1, kVector128 = 0x40, kVector = 0x400 };

// A word is the instruction when it equals `pattern` in the bits of `mask`.
struct Encoding {
  uint32_t pattern;
  uint32_t mask;
  Format format = Format::kRegisters;
  RecordBit record_bit = RecordBit::kNone;
};

// What an instruction does to the general registers.
enum Effect : uint8_t {
  kWritesD = 1 << 0,
  kWritesA = 1 << 1,
  // The effective address goes to the low word of rA.
  kUpdatesA = 1 << 2,
  kWritesDToLast = 1 << 3,
  kAlwaysRecords = 1 << 4,
};

struct InstructionInfo {
  std::string_view mnemonic;
  Encoding encoding;
  uint8_t effects = 0;
};

// Every instruction that the recompiler knows.
std::span<const InstructionInfo> InstructionTable();

// The options field of a conditional branch.
struct BranchCondition {
  bool tests_flag;
  bool flag_must_be_set;
  bool counts;
  bool count_must_be_zero;
  // The number of the condition-register bit, 0 (cr0.lt) to 31 (cr7.so).
  uint32_t flag;

  bool always() const { return !tests_flag && !counts; }
};

// One decoded machine word.
struct Instruction {
  const InstructionInfo* info;
  uint32_t address;
  uint32_t word;
  // Register numbers; which register file they name depends on the instruction.
  uint8_t d, a, b, c;

  bool Is(std::string_view mnemonic) const { return info->mnemonic == mnemonic; }
  bool Has(Effect effect) const { return (info->effects & effect) != 0; }
  // `width` bits from bit `low` up, counted from the least significant.
  uint32_t Field(int low, int width) const { return word >> low & ((1u << width) - 1); }

  int32_t simm() const { return static_cast<int16_t>(word); }
  uint32_t uimm() const { return word & 0xFFFF; }
  uint32_t next_address() const { return address + 4; }
  bool records() const {
    return Has(kAlwaysRecords) || (word & static_cast<uint32_t>(info->encoding.record_bit)) != 0;
  }

  // Compares.
  uint32_t target_field() const { return Field(23, 3); }
  bool compares_doublewords() const { return Field(21, 1) != 0; }

  // Word rotates. The mask is 64 bits wide and covers the upper word when it wraps.
  uint32_t word_shift() const { return Field(11, 5); }
  uint64_t word_mask() const;

  uint32_t special_register() const { return Field(11, 5) << 5 | Field(16, 5); }

  // Branches.
  bool is_branch() const { return is_direct_branch() || Is("bclr") || Is("bcctr"); }
  bool is_direct_branch() const { return Is("b") || Is("bc"); }
  bool links() const { return (word & 1) != 0; }
  uint32_t branch_target() const;
  BranchCondition condition() const;
};

inline constexpr uint32_t kXerRegister = 1;
inline constexpr uint32_t kLinkRegister = 8;
inline constexpr uint32_t kCountRegister = 9;

// Ones from bit `begin` through bit `end`, counted from the most significant and wrapping around.
constexpr uint64_t RotateMask(uint32_t begin, uint32_t end) {
  const uint64_t from_begin = ~uint64_t{0} >> begin;
  const uint64_t to_end = ~uint64_t{0} << (63 - end);
  return begin <= end ? from_begin & to_end : from_begin | to_end;
}

// Empty for a word that is no known instruction.
std::optional<Instruction> Decode(uint32_t address, uint32_t word);

}  // namespace recompiler
