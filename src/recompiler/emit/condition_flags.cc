#include "recompiler/emit/condition_flags.h"

#include "recompiler/emit/form.h"

namespace recompiler {
namespace {

constexpr StateSet Field(uint32_t field) { return StateSet{0xF} << field * 4; }

bool IsIntegerCompare(const Instruction& in) {
  return in.Is("cmp") || in.Is("cmpi") || in.Is("cmpl") || in.Is("cmpli");
}

// Only the branches, the forms that work on the condition register itself and the system forms,
// which reach the runtime, read flags; every other form at most writes them. Writes count only
// where the emitter can leave them out: integer compares and the integer record step.
StateFlow FlowOf(const Instruction& in) {
  if (in.is_branch()) {
    const BranchCondition condition = in.condition();
    return {.read = condition.tests_flag ? StateSet{1} << condition.flag : 0};
  }
  if (IsIntegerCompare(in)) return {.read = 0, .written = Field(in.target_field())};
  const FormGroup* group = FindForm(*in.info).group;
  if (group == &kIntegerForms && in.records()) return {.read = 0, .written = Field(0)};
  if (group == &kConditionForms || group == &kSystemForms) return {};
  return {.read = 0};
}

}  // namespace

std::vector<StateSet> FindUnobservedConditionFlags(const Routine& routine,
                                                   const std::vector<Instruction>& code) {
  return FindUnobservedState(routine, code, FlowOf);
}

}  // namespace recompiler
