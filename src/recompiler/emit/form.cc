/*
 * Matches each entry of the instruction table with its form and group once, on the first lookup,
 * so that later lookups only index the result.
 */
#include "recompiler/emit/form.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace recompiler {
namespace {

constexpr const FormGroup* kGroups[] = {
    &kBranchForms,        &kIntegerForms,       &kConditionForms,   &kSystemForms,
    &kIntegerMemoryForms, &kFloatMemoryForms,   &kFloatForms,       &kFloatStatusForms,
    &kVectorMemoryForms,  &kVectorPermuteForms, &kVectorFloatForms, &kVectorIntegerForms,
};

std::unordered_map<std::string_view, FormChoice> IndexByMnemonic() {
  std::unordered_map<std::string_view, FormChoice> index;
  for (const FormGroup* group : kGroups) {
    for (const Form& form : group->forms) {
      for (size_t begin = 0; begin < form.mnemonics.size();) {
        // For "b bc" the ends are 1 and then 4, the size in place of npos, so `begin` stops the
        // loop at 5.
        const size_t end = std::min(form.mnemonics.find(' ', begin), form.mnemonics.size());
        index[form.mnemonics.substr(begin, end - begin)] = {group, &form};
        begin = end + 1;
      }
    }
  }
  return index;
}

std::vector<FormChoice> ChooseForms() {
  auto index = IndexByMnemonic();
  std::vector<FormChoice> choices;
  for (const InstructionInfo& info : InstructionTable()) {
    std::string_view mnemonic = info.mnemonic;
    // A form listed under the full name takes precedence over the one without the suffix.
    if (!index.contains(mnemonic) && mnemonic.ends_with("128")) mnemonic.remove_suffix(3);
    // A mnemonic without a form still adds an empty choice, which keeps positions equal to the
    // table's.
    choices.push_back(index[mnemonic]);
  }
  return choices;
}

}  // namespace

const FormChoice& FindForm(const InstructionInfo& info) {
  static const std::vector<FormChoice> choices = ChooseForms();
  // `info` must be the table's own element, not a copy, since its address gives the position.
  return choices[&info - InstructionTable().data()];
}

}  // namespace recompiler
