#pragma once

// What the search for jump tables knows of the registers and the frame at one point of a
// function, and how an instruction or a branch changes it. Used only by that search.

#include <array>
#include <cstdint>
#include <map>
#include <optional>

#include "recompiler/decode/instruction.h"

namespace recompiler {

inline constexpr uint32_t kNoLimit = UINT32_MAX;

// What is known about the low word of a register or of a word in the frame.
struct Value {
  enum class Kind {
    kUnknown,
    kConstant,
    kScaledIndex,
    kTableEntry,
    // A table's word with the table's own address added, as a switch's table of offsets gives.
    kTableOffsetSum,
    // A table's word with another address added, as a computed goto through offsets between
    // labels gives: no compiler's switch adds an address other than its table's.
    kLabelOffsetSum,
    // A word loaded from an address that is not followed, such as a function pointer.
    kLoadedWord,
    // Such a word with a register added: a target that a table of offsets gives, from a table
    // whose address is not followed.
    kLoadedWordSum,
    // An address in the frame, the number past r1, as a frame pointer holds. r1 holds one always.
    kFrameAddress,
  };

  Kind kind = Kind::kUnknown;
  // The constant, what has been added to a scaled index (in the end its table's address), or the
  // offset of an address in the frame.
  uint32_t number = 0;
  uint32_t scale_address = 0;
  // The largest value, or for a scaled index and the two kinds after it the largest index.
  uint32_t limit = kNoLimit;
  // The same by the function's own bound tests alone, and the masks after them, which is how far a
  // table indexed by it reaches: the constants that a value may hold can make `limit` smaller.
  uint32_t bound = kNoLimit;
  // Registers and words of the frame that hold the same bits of one value that is not known, or of
  // one word of the frame, share the address of the move, mask, spill or load that first took from
  // it, and the mask of those bits, so that a bound test of one of them bounds them all: a compiler
  // may copy, mask or spill an index before it tests it, and scale the index itself or what it
  // loads back.
  uint32_t copy = 0;
  uint32_t copy_mask = UINT32_MAX;
  // The largest that fewer of those bits can be, under a mask of the same value, where a bound test
  // of a register that held just them proves it: the tested register is often reused before the
  // index is scaled.
  uint32_t bits_mask = 0;
  uint32_t bits_limit = kNoLimit;

  bool operator==(const Value&) const = default;

  static Value Constant(uint32_t number) { return {Kind::kConstant, number, 0, number}; }
  uint32_t largest() const { return kind <= Kind::kConstant ? limit : kNoLimit; }
  uint32_t largest_bound() const { return kind <= Kind::kConstant ? bound : kNoLimit; }
};

// An unsigned comparison of a register with a number, whose outcome a condition field holds.
struct BoundTest {
  uint32_t tested_register;
  uint32_t bound;

  bool operator==(const BoundTest&) const = default;
};

struct RegisterState {
  std::array<Value, 32> registers = {Value{}, Value{Value::Kind::kFrameAddress}};
  Value counter;
  std::array<std::optional<BoundTest>, 8> tests;
  // The words of its frame that the function has stored or loaded, by their offset from r1. Only
  // stores through r1 or a frame pointer reach them: the compiler's spill slots have no other name.
  // A write to r1 starts another frame, in which no word and no address of the last is known.
  std::map<int32_t, Value> frame;
  // The lowest address in the frame that the function has stored anywhere, by its offset: a callee
  // may write the words from there up.
  int32_t escaped = INT32_MAX;

  bool operator==(const RegisterState&) const = default;

  void Set(uint32_t number, const Value& value);
};

// What is known on both of two paths.
RegisterState Merge(RegisterState a, const RegisterState& b);

// Any instruction but a branch.
void Execute(RegisterState& state, const Instruction& in);
// What a call leaves of the state: the preserved registers and the caller's own frame words.
void ForgetAtCall(RegisterState& state);
// The state on one edge of a conditional branch, with the limit that a bound test proves there.
RegisterState FollowEdge(RegisterState state, const BranchCondition& condition, bool taken);

}  // namespace recompiler
