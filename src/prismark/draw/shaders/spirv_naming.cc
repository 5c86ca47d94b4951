/*
 * Rebuilds a module so that its resources carry the names they are bound by. The variables are
 * matched against the wanted names first, which gives a map from id to name. The instructions are
 * then copied in order, without the old OpName of a mapped id, and the new names go in where names
 * may begin.
 */
#include "prismark/draw/shaders/spirv_naming.h"

#include <algorithm>
#include <map>

#include "prismark/draw/shaders/spirv_module.h"

namespace prismark::spirv {
namespace {

using Names = std::map<uint32_t, std::string_view>;

// An unset set or binding equals no number, not even 0, so a variable lacking either matches only
// as a push constant.
bool Matches(const ResourceName& name, const Variable& variable) {
  return name.push_constant ? variable.storage_class == spv::StorageClassPushConstant
                            : variable.set == name.set && variable.binding == name.binding;
}

Names NamesById(std::span<const Instruction> instructions, std::span<const ResourceName> names) {
  Names by_id;
  for (const Variable& variable : FindVariables(instructions)) {
    for (const ResourceName& name : names) {
      if (!Matches(name, variable)) continue;
      by_id[variable.id] = name.name;
      // Variables that share a block type leave it with the name written last.
      if (variable.pointee) by_id[*variable.pointee] = name.name;
    }
  }
  return by_id;
}

bool ComesBeforeNames(const Instruction& instruction) {
  const spv::Op op = instruction.op();
  return IsPreamble(op) || op == spv::OpString || op == spv::OpSource ||
         op == spv::OpSourceContinued || op == spv::OpSourceExtension;
}

}  // namespace

Words PrepareForDiligent(std::span<const uint32_t> module, std::span<const ResourceName> names) {
  if (module.size() < kHeaderWords) return {module.begin(), module.end()};
  const std::vector<Instruction> instructions = SplitInstructions(module);
  const Names new_names = NamesById(instructions, names);

  Words out(module.begin(), module.begin() + kHeaderWords);
  size_t read = kHeaderWords;
  const auto copy = [&](const Instruction& instruction) {
    // Dropped names count as read too, so that the tail copied at the end starts right after the
    // last whole instruction.
    read += instruction.words.size();
    const bool renamed = instruction.Is(spv::OpName, 2) && new_names.contains(instruction[1]);
    if (!renamed) Append(out, instruction.words);
  };

  const auto insertion = std::ranges::find_if_not(instructions, ComesBeforeNames);
  std::for_each(instructions.begin(), insertion, copy);
  if (std::ranges::find(instructions, spv::OpSource, &Instruction::op) == instructions.end()) {
    Append(out, spv::OpSource, {spv::SourceLanguageUnknown, 0});
  }
  for (const auto& [id, name] : new_names) AppendName(out, id, name);
  std::for_each(insertion, instructions.end(), copy);
  Append(out, module.subspan(read));
  return out;
}

}  // namespace prismark::spirv
