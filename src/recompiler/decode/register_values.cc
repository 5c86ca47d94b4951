#include "recompiler/decode/register_values.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace recompiler {
namespace {

constexpr uint32_t kStackPointer = 1;
constexpr uint32_t kFirstPreservedRegister = 14;
constexpr uint32_t kFirstArgumentRegister = 3;
constexpr uint32_t kLastArgumentRegister = 10;
// A callee keeps its own words below its caller's stack pointer, except the return address, which
// it may save in the second word of its caller's frame.
constexpr int32_t kFirstWordKeptAcrossCalls = 8;

void ForgetCopy(Value& value) {
  value.copy = 0;
  value.copy_mask = UINT32_MAX;
  value.bits_mask = 0;
  value.bits_limit = kNoLimit;
}

Value Merge(Value a, const Value& b) {
  if (a.kind != b.kind || a.number != b.number || a.scale_address != b.scale_address) {
    return {.limit = std::max(a.largest(), b.largest()),
            .bound = std::max(a.largest_bound(), b.largest_bound())};
  }
  a.limit = std::max(a.limit, b.limit);
  a.bound = std::max(a.bound, b.bound);
  if (a.copy != b.copy || a.copy_mask != b.copy_mask) {
    ForgetCopy(a);
  } else if (a.bits_mask != b.bits_mask) {
    a.bits_mask = 0;
    a.bits_limit = kNoLimit;
  } else {
    a.bits_limit = std::max(a.bits_limit, b.bits_limit);
  }
  return a;
}

// Words that are unknown are left out, so that two frames that know the same are equal.
std::map<int32_t, Value> Merge(const std::map<int32_t, Value>& a,
                               const std::map<int32_t, Value>& b) {
  std::map<int32_t, Value> merged;
  for (const auto& [offset, value] : a) {
    const auto other = b.find(offset);
    if (other == b.end()) continue;
    const Value both = Merge(value, other->second);
    if (both != Value{}) merged.emplace(offset, both);
  }
  return merged;
}

// Which of two added values says what the sum is: a loaded word before what is added to it, and
// anything before a constant.
int Precedence(Value::Kind kind) {
  switch (kind) {
    case Value::Kind::kTableEntry:
      return 3;
    case Value::Kind::kLoadedWord:
      return 2;
    case Value::Kind::kConstant:
      return 0;
    default:
      return 1;
  }
}

// A loaded word with a register added is a target that a table of offsets gives.
Value Add(Value value, Value addend) {
  if (Precedence(value.kind) < Precedence(addend.kind)) std::swap(value, addend);
  if (value.kind == Value::Kind::kTableEntry) {
    // What the word is an offset from says who made the table; where that is not known, neither is
    // the target.
    if (addend.kind != Value::Kind::kConstant) return Value{Value::Kind::kLoadedWordSum};
    value.kind =
        addend.number == value.number ? Value::Kind::kTableOffsetSum : Value::Kind::kLabelOffsetSum;
    return value;
  }
  if (value.kind == Value::Kind::kLoadedWord) {
    return addend.kind == Value::Kind::kConstant ? Value{} : Value{Value::Kind::kLoadedWordSum};
  }
  if (addend.kind != Value::Kind::kConstant) return {};
  value.number += addend.number;
  if (value.kind == Value::Kind::kConstant) return Value::Constant(value.number);
  const bool offset =
      value.kind == Value::Kind::kScaledIndex || value.kind == Value::Kind::kFrameAddress;
  return offset ? value : Value{};
}

// The offset from r1 of the address in a base register, for a load or store through it.
std::optional<int32_t> FrameOffset(const RegisterState& state, uint32_t base) {
  if (base == kStackPointer) return 0;
  const Value& value = state.registers[base];
  if (base == 0 || value.kind != Value::Kind::kFrameAddress) return std::nullopt;
  return static_cast<int32_t>(value.number);
}

// Whether a bound test of a register that held just the bits of `source` under `mask` bounds them.
bool BitsAreBounded(const Value& source, uint32_t mask) {
  return source.copy != 0 && source.bits_mask == (source.copy_mask & mask);
}

// The largest that the bits of `source` under `mask` can be.
uint32_t LargestMasked(const Value& source, uint32_t mask) {
  const uint32_t largest = std::min(mask, source.largest());
  return BitsAreBounded(source, mask) ? std::min(largest, source.bits_limit) : largest;
}

// The same by the function's own bound tests: none where no test bounds the bits, since without
// one a table's size is not the mask's.
uint32_t BoundMasked(const Value& source, uint32_t mask) {
  const uint32_t largest = std::min(mask, source.largest_bound());
  if (BitsAreBounded(source, mask)) return std::min(largest, source.bits_limit);
  return source.largest_bound() == kNoLimit ? kNoLimit : largest;
}

// A mask of a register that holds some bits of an unknown value holds fewer of them.
Value Masked(const Value& source, uint32_t mask) {
  Value masked{.limit = LargestMasked(source, mask), .bound = BoundMasked(source, mask)};
  if (source.copy == 0) return masked;
  masked.copy = source.copy;
  masked.copy_mask = source.copy_mask & mask;
  if ((source.bits_mask & masked.copy_mask) == source.bits_mask) {
    masked.bits_mask = source.bits_mask;
    masked.bits_limit = source.bits_limit;
  }
  return masked;
}

// Shifted left by two and masked with its two low bits clear, a word is scaled: the bits that the
// rotation brings round are masked off, so it is four times the word's bits under the mask shifted
// right by two.
Value RotateAndMask(const Value& source, const Instruction& in) {
  const uint32_t mask = static_cast<uint32_t>(in.word_mask());
  if (in.word_shift() == 0) return Masked(source, mask);
  if ((mask & 7) != 4) return {.limit = mask};
  if (in.word_shift() != 2) return {Value::Kind::kScaledIndex, 0, in.address, mask >> 2};
  return {Value::Kind::kScaledIndex, 0, in.address, LargestMasked(source, mask >> 2),
          BoundMasked(source, mask >> 2)};
}

Value LoadWord(Value address) {
  if (address.kind != Value::Kind::kScaledIndex) return {Value::Kind::kLoadedWord};
  address.kind = Value::Kind::kTableEntry;
  return address;
}

Value LoadFrameWord(const RegisterState& state, int32_t offset) {
  const auto found = state.frame.find(offset);
  return found != state.frame.end() ? found->second : Value{};
}

// The value that an instruction leaves in its target register.
Value Evaluate(const RegisterState& state, const Instruction& in) {
  const auto& registers = state.registers;
  const Value base = in.a == 0 ? Value::Constant(0) : registers[in.a];
  if (in.Is("addi")) return Add(base, Value::Constant(in.simm()));
  if (in.Is("addis")) return Add(base, Value::Constant(in.uimm() << 16));
  if (in.Is("add")) return Add(registers[in.a], registers[in.b]);
  if (in.Is("ori") && registers[in.d].kind == Value::Kind::kConstant) {
    return Value::Constant(registers[in.d].number | in.uimm());
  }
  if (in.Is("or") && in.d == in.b) return registers[in.d];
  if (in.Is("rlwinm")) return RotateAndMask(registers[in.d], in);
  if (in.Is("lwz")) {
    const std::optional<int32_t> frame_offset = FrameOffset(state, in.a);
    if (frame_offset) return LoadFrameWord(state, *frame_offset + in.simm());
    return LoadWord(Add(base, Value::Constant(in.simm())));
  }
  if (in.Is("lwzx")) return LoadWord(Add(base, registers[in.b]));
  return {};
}

void TrackBoundTests(RegisterState& state, const Instruction& in) {
  const std::string_view mnemonic = in.info->mnemonic;
  if (in.Is("cmpli")) {
    state.tests[in.target_field()] = BoundTest{in.a, in.uimm()};
  } else if (mnemonic.starts_with("cmp") || mnemonic.starts_with("fcmp")) {
    state.tests[in.target_field()].reset();
  } else if (in.records() || mnemonic.ends_with('.') || mnemonic.find("cr") != mnemonic.npos) {
    state.tests = {};
  }
}

// A move, a mask or a spill of a value that is not known marks it as copied, and the copy takes the
// mark.
void TrackCopies(RegisterState& state, const Instruction& in) {
  const bool moves = in.Is("or") && in.d == in.b;
  const bool masks = in.Is("rlwinm") && in.word_shift() == 0;
  const bool spills = in.Is("stw") && FrameOffset(state, in.a);
  if (!moves && !masks && !spills) return;
  Value& source = state.registers[in.d];
  const bool known =
      source.kind != Value::Kind::kUnknown && source.kind != Value::Kind::kLoadedWord;
  if (!known && source.copy == 0) source.copy = in.address;
}

// A word of the frame that holds a number is given an identity, the same for each load of it until
// it is stored again, so that a bound test of what one load gave bounds what the next gives: code
// built without optimisation loads an index again after it has tested it.
void TrackFrameLoads(RegisterState& state, const Instruction& in) {
  if (!in.Is("lwz")) return;
  const std::optional<int32_t> base = FrameOffset(state, in.a);
  if (!base) return;
  Value& word = state.frame[*base + in.simm()];
  if (word.kind <= Value::Kind::kConstant && word.copy == 0) word.copy = in.address;
}

bool IsStore(const Instruction& in) {
  const std::string_view mnemonic = in.info->mnemonic;
  return mnemonic.starts_with("st") || mnemonic.starts_with("dcbz");
}

void ForgetFrameWords(RegisterState& state, int32_t begin, int32_t end) {
  std::erase_if(state.frame,
                [&](const auto& word) { return word.first < end && begin < word.first + 4; });
}

// The bytes that a store with a displacement writes, so that a spill leaves its neighbours known.
int32_t StoreSize(const Instruction& in) {
  const std::string_view mnemonic = in.info->mnemonic;
  if (in.Is("stmw")) return 4 * static_cast<int32_t>(32 - in.d);
  if (mnemonic.starts_with("stb")) return 1;
  if (mnemonic.starts_with("sth")) return 2;
  if (mnemonic.starts_with("std") || mnemonic.starts_with("stfd")) return 8;
  return 4;
}

// A word store of an address in the frame lets whoever reads the word write the frame.
void TrackEscapes(RegisterState& state, const Instruction& in) {
  if (!in.info->mnemonic.starts_with("stw") && !in.Is("stmw")) return;
  const uint32_t last = in.Is("stmw") ? 31 : in.d;
  for (uint32_t number = in.d; number <= last; ++number) {
    const Value& stored = state.registers[number];
    if (stored.kind != Value::Kind::kFrameAddress) continue;
    state.escaped = std::min(state.escaped, static_cast<int32_t>(stored.number));
  }
}

// A store into the frame whose offset is not in the instruction may reach any word of it.
void TrackFrameStores(RegisterState& state, const Instruction& in) {
  if (!IsStore(in)) return;
  TrackEscapes(state, in);
  const std::optional<int32_t> base = FrameOffset(state, in.a);
  if (!base) return;
  const Format format = in.info->encoding.format;
  if (format != Format::kDisplacement && format != Format::kAlignedDisplacement) {
    return state.frame.clear();
  }
  const int32_t offset =
      *base + (format == Format::kAlignedDisplacement ? in.simm() & ~3 : in.simm());
  ForgetFrameWords(state, offset, offset + StoreSize(in));
  if (in.Is("stw") && state.registers[in.d] != Value{}) {
    state.frame.emplace(offset, state.registers[in.d]);
  }
}

// What a bound test leaves of a value: a number, whatever it was loaded or formed as.
Value Tested(const Value& value) {
  if (value.kind <= Value::Kind::kConstant) return value;
  return {.copy = value.copy, .copy_mask = value.copy_mask};
}

// Bounds a copy of the bits of `tested` or of fewer of them, which is no larger, or notes the bound
// in one that holds more.
void BoundCopy(const Value& tested, uint32_t limit, Value& other) {
  if (other.copy != tested.copy) return;
  other = Tested(other);
  if ((tested.copy_mask & other.copy_mask) == other.copy_mask) {
    other.limit = std::min(other.limit, limit);
    other.bound = std::min(other.bound, limit);
  } else if ((other.copy_mask & tested.copy_mask) == tested.copy_mask) {
    const bool known = other.bits_mask == tested.copy_mask;
    other.bits_mask = tested.copy_mask;
    other.bits_limit = known ? std::min(other.bits_limit, limit) : limit;
  }
}

// Bounds the registers and the words of the frame that hold copies of `tested`.
void BoundCopies(RegisterState& state, Value& tested, uint32_t limit) {
  tested.limit = std::min(tested.limit, limit);
  tested.bound = std::min(tested.bound, limit);
  if (tested.copy == 0) return;
  for (Value& other : state.registers) {
    if (&other != &tested) BoundCopy(tested, limit, other);
  }
  for (auto& [offset, word] : state.frame) BoundCopy(tested, limit, word);
}

}  // namespace

void RegisterState::Set(uint32_t number, const Value& value) {
  registers[number] = value;
  for (auto& test : tests) {
    if (test && test->tested_register == number) test.reset();
  }
  // The frame's words and the addresses in it are known by their offset from r1.
  if (number != kStackPointer) return;
  frame.clear();
  escaped = INT32_MAX;
  for (Value& other : registers) {
    if (other.kind == Value::Kind::kFrameAddress) other = {};
  }
  registers[kStackPointer] = {Value::Kind::kFrameAddress};
}

RegisterState Merge(RegisterState a, const RegisterState& b) {
  for (size_t i = 0; i < a.registers.size(); ++i) {
    a.registers[i] = Merge(a.registers[i], b.registers[i]);
  }
  a.counter = Merge(a.counter, b.counter);
  for (size_t i = 0; i < a.tests.size(); ++i) {
    if (a.tests[i] != b.tests[i]) a.tests[i].reset();
  }
  a.frame = Merge(a.frame, b.frame);
  a.escaped = std::min(a.escaped, b.escaped);
  return a;
}

void Execute(RegisterState& state, const Instruction& in) {
  TrackBoundTests(state, in);
  TrackCopies(state, in);
  TrackFrameStores(state, in);
  TrackFrameLoads(state, in);
  if (in.Has(kWritesD)) state.Set(in.d, Evaluate(state, in));
  if (in.Has(kWritesA)) state.Set(in.a, Evaluate(state, in));
  if (in.Has(kUpdatesA)) state.Set(in.a, {});
  if (in.Has(kWritesDToLast)) {
    for (uint32_t number = in.d; number < 32; ++number) state.Set(number, {});
  }
  if (in.Is("mtspr") && in.special_register() == kCountRegister) {
    state.counter = state.registers[in.d];
  }
}

void ForgetAtCall(RegisterState& state) {
  // The callee may write through the addresses in the frame that it is given or can read.
  int32_t escaped = state.escaped;
  for (uint32_t number = kFirstArgumentRegister; number <= kLastArgumentRegister; ++number) {
    const Value& argument = state.registers[number];
    if (argument.kind != Value::Kind::kFrameAddress) continue;
    escaped = std::min(escaped, static_cast<int32_t>(argument.number));
  }
  if (escaped != INT32_MAX) ForgetFrameWords(state, escaped, INT32_MAX);
  const Value stack_pointer = state.registers[kStackPointer];
  std::fill_n(state.registers.begin(), kFirstPreservedRegister, Value{});
  state.registers[kStackPointer] = stack_pointer;
  state.counter = {};
  state.tests = {};
  ForgetFrameWords(state, INT32_MIN, kFirstWordKeptAcrossCalls);
}

RegisterState FollowEdge(RegisterState state, const BranchCondition& condition, bool taken) {
  if (condition.counts) state.counter = {};
  const std::optional<BoundTest>& test = state.tests[condition.flag / 4];
  if (!condition.tests_flag || condition.counts || !test) return state;
  const bool flag_set = condition.flag_must_be_set == taken;
  const bool below = condition.flag % 4 == 0 && flag_set;
  const bool not_above = condition.flag % 4 == 1 && !flag_set;
  Value& value = state.registers[test->tested_register];
  value = Tested(value);
  if (!below && !not_above) return state;
  BoundCopies(state, value, test->bound - (below ? 1 : 0));
  return state;
}

}  // namespace recompiler
