/*
 * Records the values and source block of each path into a merge block, then joins them with OpPhi
 * where they differ.
 */
#include "qor/graphics/spirv/branching.h"

#include <algorithm>

namespace qor::graphics::spirv {

void Join::Add(std::span<const Value> values) {
  if (!builder_.isBuildPointTerminated()) Add(values, builder_.getBuildPoint()->getId());
}

void Join::Add(std::span<const Value> values, spv::Id block) {
  // Copied, since IfElse overwrites the same result variable for its second path.
  paths_.push_back({block, {values.begin(), values.end()}});
}

void Join::Finish(std::span<Value> results) const {
  std::vector<spv::Id> operands;
  for (size_t i = 0; i < results.size(); ++i) {
    const Value first = paths_.front().values[i];
    results[i] = first;
    const auto delivers_first = [&](const Path& path) { return path.values[i].SameAs(first); };
    // Paths delivering {a, b} and {a, c} keep a as it is and need a phi only for b and c.
    if (std::ranges::all_of(paths_, delivers_first)) continue;

    operands.clear();
    for (const Path& path : paths_) {
      operands.push_back(path.values[i].id());
      operands.push_back(path.block);
    }
    results[i] = {builder_, builder_.createOp(spv::OpPhi, first.type(), operands)};
  }
}

}  // namespace qor::graphics::spirv
