// Compilers schedule the instructions of a table jump freely and form the table's address outside
// of loops, so the idiom is found by following register values along the function's branches.

#include "recompiler/decode/jump_tables.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>

namespace recompiler {
namespace {

constexpr uint32_t kNoLimit = UINT32_MAX;
constexpr uint32_t kFirstPreservedRegister = 14;

// What is known about a register's low word.
struct Value {
  enum class Kind { kUnknown, kConstant, kScaledIndex, kTableEntry, kTableOffsetSum };

  Kind kind = Kind::kUnknown;
  // The constant, or what has been added to a scaled index: in the end its table's address.
  uint32_t number = 0;
  uint32_t scale_address = 0;
  // The largest value, or for the last two kinds the largest index.
  uint32_t limit = kNoLimit;

  bool operator==(const Value&) const = default;

  static Value Constant(uint32_t number) { return {Kind::kConstant, number, 0, number}; }
  uint32_t largest() const { return kind <= Kind::kConstant ? limit : kNoLimit; }
};

// An unsigned comparison of a register with a number, whose outcome a condition field holds.
struct BoundTest {
  uint32_t tested_register;
  uint32_t bound;

  bool operator==(const BoundTest&) const = default;
};

struct State {
  std::array<Value, 32> registers;
  Value counter;
  std::array<std::optional<BoundTest>, 8> tests;

  bool operator==(const State&) const = default;

  void Set(uint32_t number, const Value& value) {
    registers[number] = value;
    for (auto& test : tests) {
      if (test && test->tested_register == number) test.reset();
    }
  }
};

Value Merge(Value a, const Value& b) {
  if (a.kind != b.kind || a.number != b.number || a.scale_address != b.scale_address) {
    return {.limit = std::max(a.largest(), b.largest())};
  }
  a.limit = std::max(a.limit, b.limit);
  return a;
}

State Merge(State a, const State& b) {
  for (size_t i = 0; i < a.registers.size(); ++i) {
    a.registers[i] = Merge(a.registers[i], b.registers[i]);
  }
  a.counter = Merge(a.counter, b.counter);
  for (size_t i = 0; i < a.tests.size(); ++i) {
    if (a.tests[i] != b.tests[i]) a.tests[i].reset();
  }
  return a;
}

// A table entry with something added is a target that a table of offsets gives.
Value Add(Value value, Value addend) {
  if (value.kind == Value::Kind::kConstant || addend.kind == Value::Kind::kTableEntry) {
    std::swap(value, addend);
  }
  if (value.kind == Value::Kind::kTableEntry) {
    value.kind = Value::Kind::kTableOffsetSum;
    return value;
  }
  if (addend.kind != Value::Kind::kConstant) return {};
  value.number += addend.number;
  if (value.kind == Value::Kind::kConstant) return Value::Constant(value.number);
  return value.kind == Value::Kind::kScaledIndex ? value : Value{};
}

Value RotateAndMask(const Value& source, const Instruction& in) {
  const uint32_t mask = static_cast<uint32_t>(in.word_mask());
  if (in.word_shift() == 0) return {.limit = std::min(mask, source.largest())};
  if ((mask & 7) != 4) return {.limit = mask};
  const uint32_t limit = std::min(mask >> 2, in.word_shift() == 2 ? source.largest() : kNoLimit);
  return {Value::Kind::kScaledIndex, 0, in.address, limit};
}

Value LoadWord(Value address) {
  if (address.kind != Value::Kind::kScaledIndex) return {};
  address.kind = Value::Kind::kTableEntry;
  return address;
}

// The value that an instruction leaves in its target register.
Value Evaluate(const State& state, const Instruction& in) {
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
  if (in.Is("lwz")) return LoadWord(Add(base, Value::Constant(in.simm())));
  if (in.Is("lwzx")) return LoadWord(Add(base, registers[in.b]));
  return {};
}

void TrackBoundTests(State& state, const Instruction& in) {
  const std::string_view mnemonic = in.info->mnemonic;
  if (in.Is("cmpli")) {
    state.tests[in.target_field()] = BoundTest{in.a, in.uimm()};
  } else if (mnemonic.starts_with("cmp") || mnemonic.starts_with("fcmp")) {
    state.tests[in.target_field()].reset();
  } else if (in.records() || mnemonic.ends_with('.') || mnemonic.find("cr") != mnemonic.npos) {
    state.tests = {};
  }
}

void Execute(State& state, const Instruction& in) {
  TrackBoundTests(state, in);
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

void ForgetVolatileRegisters(State& state) {
  std::fill_n(state.registers.begin(), kFirstPreservedRegister, Value{});
  state.counter = {};
  state.tests = {};
}

// The state on one edge of a conditional branch, with the limit that a bound test proves there.
State FollowEdge(State state, const BranchCondition& condition, bool taken) {
  if (condition.counts) state.counter = {};
  const std::optional<BoundTest>& test = state.tests[condition.flag / 4];
  if (!condition.tests_flag || condition.counts || !test) return state;
  const bool flag_set = condition.flag_must_be_set == taken;
  const bool below = condition.flag % 4 == 0 && flag_set;
  const bool not_above = condition.flag % 4 == 1 && !flag_set;
  Value& value = state.registers[test->tested_register];
  if (value.kind > Value::Kind::kConstant) value = {};
  if (below || not_above) value.limit = std::min(value.limit, test->bound - (below ? 1 : 0));
  return state;
}

class TableFinder {
 public:
  TableFinder(const Program& program, std::span<const Instruction> code)
      : program_(program),
        code_(code),
        range_{code.front().address, static_cast<uint32_t>(code.size() * 4)} {}

  std::vector<JumpTable> Run() {
    Reach(range_.address, State{});
    while (!pending_.empty()) {
      const uint32_t address = pending_.extract(pending_.begin()).value();
      RunBlock(address, entry_states_.at(address));
    }
    std::vector<JumpTable> tables;
    for (auto& [address, table] : tables_) tables.push_back(std::move(table));
    return tables;
  }

 private:
  void Reach(uint32_t address, const State& state) {
    if (!range_.Contains(address)) return;
    const auto [known, is_new] = entry_states_.try_emplace(address, state);
    if (!is_new) {
      const State merged = Merge(known->second, state);
      if (merged == known->second) return;
      known->second = merged;
    }
    pending_.insert(address);
  }

  void RunBlock(uint32_t address, State state) {
    for (const Instruction& in : code_.subspan((address - range_.address) / 4)) {
      if (in.address != address && entry_states_.contains(in.address)) {
        return Reach(in.address, state);
      }
      if (!in.is_branch()) {
        Execute(state, in);
      } else if (in.links()) {
        ForgetVolatileRegisters(state);
      } else {
        return FollowBranch(in, state);
      }
    }
  }

  void FollowBranch(const Instruction& in, const State& state) {
    const BranchCondition condition = in.condition();
    if (in.is_direct_branch()) Reach(in.branch_target(), FollowEdge(state, condition, true));
    if (in.Is("bcctr")) FollowTable(in, state);
    if (!condition.always()) Reach(in.next_address(), FollowEdge(state, condition, false));
  }

  void FollowTable(const Instruction& in, const State& state) {
    tables_.erase(in.address);
    if (state.counter.kind == Value::Kind::kTableOffsetSum) {
      tables_.emplace(in.address, JumpTable{.branch_address = in.address, .holds_offsets = true});
    }
    if (state.counter.kind != Value::Kind::kTableEntry) return;
    JumpTable table{in.address, state.counter.scale_address, ReadCases(state.counter)};
    for (const JumpTable::Case& entry : table.cases) Reach(entry.target, state);
    // Without cases it is a table of functions, and the branch a tail call.
    if (!table.cases.empty()) tables_.emplace(in.address, std::move(table));
  }

  // A table without a bound test ends with the first word that leads out of the function. The end
  // of the function is where compilers send indices that cannot occur.
  std::vector<JumpTable::Case> ReadCases(const Value& entry) const {
    const bool bounded = entry.limit <= UINT16_MAX;
    std::vector<JumpTable::Case> cases;
    for (uint32_t index = 0; index <= entry.limit; ++index) {
      const std::optional<uint32_t> target = program_.ReadWord(entry.number + index * 4);
      if (!target) break;
      if (range_.Contains(*target) && *target % 4 == 0) {
        cases.push_back({index, *target});
      } else if (!bounded && *target != range_.end()) {
        break;
      }
    }
    return cases;
  }

  const Program& program_;
  const std::span<const Instruction> code_;
  const AddressRange range_;
  std::map<uint32_t, State> entry_states_;
  std::set<uint32_t> pending_;
  std::map<uint32_t, JumpTable> tables_;
};

bool JumpsByCounter(const Instruction& in) { return in.Is("bcctr") && !in.links(); }

bool HasTable(const std::vector<JumpTable>& tables, uint32_t branch_address) {
  return std::ranges::count(tables, branch_address, &JumpTable::branch_address) != 0;
}

bool LeadToAll(const std::vector<JumpTable>& tables, std::span<const uint32_t> labels) {
  std::set<uint32_t> targets;
  for (const JumpTable& table : tables) {
    for (const JumpTable::Case& entry : table.cases) targets.insert(entry.target);
  }
  return std::ranges::includes(targets, labels);
}

// Lets each jump that has no table of addresses yet reach every label whose address the image's
// data holds.
void AddUntracedTables(std::span<const Instruction> code, std::span<const uint32_t> labels,
                       std::vector<JumpTable>& tables) {
  std::vector<JumpTable> untraced;
  for (const Instruction& in : code) {
    if (JumpsByCounter(in) && !HasTable(tables, in.address)) {
      untraced.push_back({.branch_address = in.address});
    }
  }
  // With a table missing, the search has not seen all paths and its findings cannot be trusted.
  if (!untraced.empty() && !LeadToAll(tables, labels)) {
    for (const JumpTable& table : tables) {
      untraced.push_back(
          {.branch_address = table.branch_address, .holds_offsets = table.holds_offsets});
    }
    tables.clear();
  }
  for (JumpTable& table : untraced) {
    for (const uint32_t label : labels) table.cases.push_back({label, label});
    tables.push_back(std::move(table));
  }
}

}  // namespace

std::vector<JumpTable> FindJumpTables(const Program& program, std::span<const Instruction> code) {
  if (std::ranges::none_of(code, JumpsByCounter)) return {};
  const std::span<const uint32_t> labels =
      program.StoredCodeAddresses(code.front().next_address(), code.back().address);
  std::vector<JumpTable> tables = TableFinder(program, code).Run();
  // Without stored labels the only tables are of offsets.
  if (!labels.empty()) AddUntracedTables(code, labels, tables);
  return tables;
}

}  // namespace recompiler
