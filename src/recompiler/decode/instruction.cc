/*
 * Decodes a PowerPC word with one lookup in a table that the first `Decode` builds from
 * `InstructionTable`, then picks out its register numbers by format. Masks, branch targets and
 * conditions are worked out from the stored word when asked for.
 */
#include "recompiler/decode/instruction.h"

#include <vector>

namespace recompiler {
namespace {

// The primary opcode and the low eleven bits tell all instructions apart.
constexpr uint32_t kExtendedMask = 0x7FF;

constexpr uint32_t LookupKey(uint32_t word) { return (word >> 26) << 11 | (word & kExtendedMask); }

std::vector<const InstructionInfo*> BuildLookup() {
  std::vector<const InstructionInfo*> lookup(LookupKey(~0u) + 1);
  for (const InstructionInfo& info : InstructionTable()) {
    for (uint32_t extended = 0; extended <= kExtendedMask; ++extended) {
      // Each slot that agrees with the fixed low bits gets the entry, whatever its operand bits;
      // in a shared slot the last entry wins.
      const uint32_t word = (info.encoding.pattern & ~kExtendedMask) | extended;
      if ((word & info.encoding.mask) == info.encoding.pattern) lookup[LookupKey(word)] = &info;
    }
  }
  return lookup;
}

void DecodeRegisters(Instruction& in) {
  in.d = in.Field(21, 5);
  in.a = in.Field(16, 5);
  in.b = in.Field(11, 5);
  in.c = in.Field(6, 5);

  const Format format = in.info->encoding.format;
  if (format < Format::kVector128) return;
  in.d |= in.Field(2, 2) << 5;
  if (format == Format::kVector128Indexed) return;
  in.a |= in.Field(5, 1) << 5 | in.Field(10, 1) << 6;
  in.b |= in.Field(0, 2) << 5;
  in.c = in.Field(6, 3);
  if (format == Format::kVector128TargetIsB) {
    // `c` must take vB before the target's number replaces it.
    in.c = in.b;
    in.b = in.d;
  } else if (format == Format::kVector128TargetIsC) {
    in.c = in.d;
  }
}

}  // namespace

// The fields count bits within the low word, hence the 32: 0 and 29 give 0xFFFFFFFC.
uint64_t Instruction::word_mask() const { return RotateMask(Field(6, 5) + 32, Field(1, 5) + 32); }

uint32_t Instruction::branch_target() const {
  // The shifts drop the opcode and extend the sign: 0x4BFFFFFD gives -3, then -4 once the two flag
  // bits are cleared.
  const int32_t displacement = (Is("b") ? static_cast<int32_t>(word << 6) >> 6 : simm()) & ~3;
  const bool absolute = Field(1, 1) != 0;
  return (absolute ? 0 : address) + displacement;
}

BranchCondition Instruction::condition() const {
  if (Is("b")) return {};
  // With `d` 12 and `a` 2 the branch is taken when cr0.eq is set; with `d` 20 it is unconditional.
  return {.tests_flag = (d & 0x10) == 0,
          .flag_must_be_set = (d & 0x08) != 0,
          .counts = (d & 0x04) == 0,
          .count_must_be_zero = (d & 0x02) != 0,
          .flag = a};
}

std::optional<Instruction> Decode(uint32_t address, uint32_t word) {
  static const std::vector<const InstructionInfo*> lookup = BuildLookup();
  Instruction instruction{};
  instruction.info = lookup[LookupKey(word)];
  if (instruction.info == nullptr) return std::nullopt;
  instruction.address = address;
  instruction.word = word;
  DecodeRegisters(instruction);
  return instruction;
}

}  // namespace recompiler
