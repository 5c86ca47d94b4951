// Compilers schedule the instructions of a table jump freely and form the table's address outside
// of loops, so the idiom is found by following register values along the function's branches.

#include "recompiler/decode/jump_tables.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "recompiler/decode/register_values.h"

namespace recompiler {
namespace {

// The largest limit that is taken for the last index of a table: a larger one comes of no bound
// test or value, only of a mask as wide as the index's word.
constexpr uint32_t kLargestBound = UINT16_MAX;

// The last index of a table: the bound that the function's own test sets, though the constants that
// the index may hold are fewer, or else what is known of the index.
uint32_t LastIndex(const Value& entry) {
  return entry.bound <= kLargestBound ? entry.bound : entry.limit;
}

// The search follows the function's branches from its entry. Code that no followed path reaches,
// as what only a jump with stored labels leads to, is then searched from an unknown state, and
// what is found there leaves the findings of the followed paths as they are.
class TableFinder {
 public:
  TableFinder(const Program& program, std::span<const Instruction> code,
              std::span<const uint32_t> labels)
      : program_(program),
        code_(code),
        labels_(labels),
        range_{code.front().address, static_cast<uint32_t>(code.size() * 4)},
        visited_(code.size()),
        followed_(code.size()) {}

  std::vector<JumpTable> Run() {
    Reach(range_.address, RegisterState{});
    RunPendingBlocks();
    SearchUnreachedCode();
    std::vector<JumpTable> tables;
    for (auto& [address, table] : tables_) tables.push_back(std::move(table));
    return tables;
  }

 private:
  size_t IndexOf(uint32_t address) const { return (address - range_.address) / 4; }

  void RunPendingBlocks() {
    while (!pending_.empty()) {
      const uint32_t address = pending_.extract(pending_.begin()).value();
      RunBlock(address, entry_states_.at(address));
    }
  }

  // Stored labels first, since the jumps that lead to them come with any state.
  void SearchUnreachedCode() {
    searching_unreached_ = true;
    for (const uint32_t label : labels_) Reach(label, RegisterState{});
    RunPendingBlocks();
    for (size_t index = 0; index < code_.size(); ++index) {
      if (visited_[index]) continue;
      Reach(code_[index].address, RegisterState{});
      RunPendingBlocks();
    }
  }

  void Reach(uint32_t address, const RegisterState& state) {
    if (!range_.Contains(address) || (searching_unreached_ && followed_[IndexOf(address)])) return;
    const auto [known, is_new] = entry_states_.try_emplace(address, state);
    if (!is_new) {
      const RegisterState merged = Merge(known->second, state);
      if (merged == known->second) return;
      known->second = merged;
    }
    pending_.insert(address);
  }

  void RunBlock(uint32_t address, RegisterState state) {
    for (const Instruction& in : code_.subspan(IndexOf(address))) {
      if (in.address != address && entry_states_.contains(in.address)) {
        return Reach(in.address, state);
      }
      if (searching_unreached_ && followed_[IndexOf(in.address)]) return;
      visited_[IndexOf(in.address)] = true;
      if (!searching_unreached_) followed_[IndexOf(in.address)] = true;
      if (!in.is_branch()) {
        Execute(state, in);
      } else if (in.links()) {
        ForgetAtCall(state);
      } else {
        return FollowBranch(in, state);
      }
    }
  }

  void FollowBranch(const Instruction& in, const RegisterState& state) {
    const BranchCondition condition = in.condition();
    if (in.is_direct_branch()) Reach(in.branch_target(), FollowEdge(state, condition, true));
    if (in.Is("bcctr")) FollowTable(in, state);
    if (!condition.always()) Reach(in.next_address(), FollowEdge(state, condition, false));
  }

  void FollowTable(const Instruction& in, const RegisterState& state) {
    tables_.erase(in.address);
    switch (state.counter.kind) {
      case Value::Kind::kTableEntry:
        return AddTableOfAddresses(in, state);
      case Value::Kind::kTableOffsetSum:
        return AddTableOfOffsets(in, state);
      case Value::Kind::kLabelOffsetSum:
        return AddTableWithoutCases(in, JumpTable::Form::kLabelOffsets);
      case Value::Kind::kLoadedWordSum:
        return AddTableWithoutCases(in, JumpTable::Form::kUnknownOffsets);
      default:
        return;
    }
  }

  void AddTableOfAddresses(const Instruction& in, const RegisterState& state) {
    JumpTable table{in.address, state.counter.scale_address,
                    ReadCases(state.counter, JumpTable::Form::kAddresses)};
    for (const JumpTable::Case& entry : table.cases) Reach(entry.target, state);
    // Without cases it is a table of functions, and the branch a tail call.
    if (!table.cases.empty()) tables_.emplace(in.address, std::move(table));
  }

  // What such a table leads to is searched as code that no followed path reaches.
  void AddTableWithoutCases(const Instruction& in, JumpTable::Form form) {
    tables_.emplace(in.address, JumpTable{.branch_address = in.address, .form = form});
  }

  // Without a bound the words of the table run on into what follows it, and those, taken as
  // offsets from this table, lead into the middle of blocks with a state that is not theirs. What
  // only such a table leads to is searched as code that no followed path reaches.
  void AddTableOfOffsets(const Instruction& in, const RegisterState& state) {
    if (LastIndex(state.counter) <= kLargestBound) {
      for (const JumpTable::Case& entry : ReadCases(state.counter, JumpTable::Form::kOffsets)) {
        Reach(entry.target, state);
      }
    }
    tables_.emplace(in.address,
                    JumpTable{.branch_address = in.address, .form = JumpTable::Form::kOffsets});
  }

  // A table without a bound ends with the first word that leads out of the function. The end of
  // the function is where compilers send indices that cannot occur.
  std::vector<JumpTable::Case> ReadCases(const Value& entry, JumpTable::Form form) const {
    const uint32_t last = LastIndex(entry);
    const bool bounded = last <= kLargestBound;
    const uint32_t origin = form == JumpTable::Form::kOffsets ? entry.number : 0;
    std::vector<JumpTable::Case> cases;
    for (uint32_t index = 0; index <= last; ++index) {
      const std::optional<uint32_t> word = program_.ReadWord(entry.number + index * 4);
      if (!word) break;
      const uint32_t target = origin + *word;
      if (range_.Contains(target) && target % 4 == 0) {
        cases.push_back({index, target});
      } else if (!bounded && target != range_.end()) {
        break;
      }
    }
    return cases;
  }

  const Program& program_;
  const std::span<const Instruction> code_;
  const std::span<const uint32_t> labels_;
  const AddressRange range_;
  std::map<uint32_t, RegisterState> entry_states_;
  std::set<uint32_t> pending_;
  std::map<uint32_t, JumpTable> tables_;
  // By instruction: run by the search at all, and run on a path that it followed from the entry.
  std::vector<bool> visited_;
  std::vector<bool> followed_;
  bool searching_unreached_ = false;
};

bool JumpsByCounter(const Instruction& in) { return in.Is("bcctr") && !in.links(); }

bool LeadToAll(const std::vector<JumpTable>& tables, std::span<const uint32_t> labels) {
  std::set<uint32_t> targets;
  for (const JumpTable& table : tables) {
    for (const JumpTable::Case& entry : table.cases) targets.insert(entry.target);
  }
  return std::ranges::includes(targets, labels);
}

// Lets each jump that has no table of addresses yet reach every label whose address the image's
// data holds. A jump whose target is not known gets them too, and keeps saying that it is not.
void AddUntracedTables(std::span<const Instruction> code, std::span<const uint32_t> labels,
                       std::vector<JumpTable>& tables) {
  std::vector<JumpTable> untraced;
  for (const Instruction& in : code) {
    if (!JumpsByCounter(in)) continue;
    const auto table = std::ranges::find(tables, in.address, &JumpTable::branch_address);
    if (table == tables.end()) {
      untraced.push_back({.branch_address = in.address});
    } else if (table->form == JumpTable::Form::kUnknownOffsets) {
      untraced.push_back(*table);
      tables.erase(table);
    }
  }
  // With a table missing, the search has not seen all paths and its findings cannot be trusted.
  if (!untraced.empty() && !LeadToAll(tables, labels)) {
    for (const JumpTable& table : tables) {
      untraced.push_back({.branch_address = table.branch_address, .form = table.form});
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
  std::vector<JumpTable> tables = TableFinder(program, code, labels).Run();
  // Without stored labels a jump that is not traced has nothing to reach.
  if (!labels.empty()) AddUntracedTables(code, labels, tables);
  return tables;
}

}  // namespace recompiler
