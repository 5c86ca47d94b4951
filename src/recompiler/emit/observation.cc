#include "recompiler/emit/observation.h"

#include <optional>

namespace recompiler {
namespace {

// The instructions that may run next inside the routine. Calls, returns, tail calls and jumps
// through the counter hand the whole context on, and so observe everything.
struct Successors {
  bool falls_through = true;
  std::optional<uint32_t> target;
  bool leaves = false;
};

Successors SuccessorsOf(const Routine& routine, const Instruction& in) {
  if (!in.is_branch()) return {};
  const bool always = in.condition().always();
  if (in.links() || !in.is_direct_branch() || !routine.range.Contains(in.branch_target())) {
    return {.falls_through = !always, .leaves = true};
  }
  return {.falls_through = !always, .target = in.branch_target()};
}

}  // namespace

std::vector<StateSet> FindUnobservedState(const Routine& routine,
                                          const std::vector<Instruction>& code,
                                          StateFlow (*flow_of)(const Instruction& in)) {
  std::vector<StateFlow> flows;
  std::vector<Successors> successors;
  for (const Instruction& in : code) {
    flows.push_back(flow_of(in));
    successors.push_back(SuccessorsOf(routine, in));
  }
  // Observed pieces before each instruction, grown backwards until nothing changes. Running off
  // the end goes on in the next routine.
  std::vector<StateSet> observed_before(code.size(), 0);
  std::vector<StateSet> observed_after(code.size(), 0);
  for (bool changed = true; changed;) {
    changed = false;
    for (size_t i = code.size(); i-- > 0;) {
      const Successors& next = successors[i];
      StateSet after = next.leaves ? kAllState : 0;
      if (next.falls_through) after |= i + 1 < code.size() ? observed_before[i + 1] : kAllState;
      if (next.target) after |= observed_before[(*next.target - routine.range.address) / 4];
      const StateFlow& flow = flows[i];
      const StateSet before =
          flow.read | (after & ~flow.written) | ((after & flow.written) != 0 ? flow.passed : 0);
      observed_after[i] = after;
      if (before != observed_before[i]) {
        observed_before[i] = before;
        changed = true;
      }
    }
  }
  for (StateSet& set : observed_after) set = ~set;
  return observed_after;
}

}  // namespace recompiler
