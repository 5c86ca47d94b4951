#include "prismark/draw/shaders/motion_outputs.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "prismark/draw/shaders/spirv_module.h"

namespace prismark::spirv {
namespace {

constexpr uint32_t kComponentsPerLocation = 4;

// How much of a stage's interface a value of some type takes.
struct Size {
  uint32_t components = 0;
  uint32_t locations = 0;
};

// The interface sizes of a module's types, by the rules of the Vulkan specification's shader
// input and output locations. Types come before their uses, so one pass finds them all.
class TypeSizes {
 public:
  explicit TypeSizes(std::span<const Instruction> instructions) {
    for (const Instruction& in : instructions) Note(in);
  }

  // Empty for a type that no interface holds, or one that the module does not declare.
  std::optional<Size> Of(uint32_t type) const {
    const auto found = sizes_.find(type);
    return found == sizes_.end() ? std::nullopt : std::optional(found->second);
  }

  // The components of a block's built-in members; empty when it has none.
  std::optional<uint32_t> BuiltInComponents(uint32_t type) const {
    const auto members = members_.find(type);
    if (members == members_.end()) return std::nullopt;
    uint32_t components = 0;
    bool any = false;
    for (uint32_t i = 0; i < members->second.size(); ++i) {
      if (!built_in_members_.contains({type, i})) continue;
      any = true;
      components += Of(members->second[i]).value_or(Size{}).components;
    }
    return any ? std::optional(components) : std::nullopt;
  }

 private:
  struct MemberHash {
    size_t operator()(const std::pair<uint32_t, uint32_t>& member) const {
      return std::hash<uint64_t>()(uint64_t{member.first} << 32 | member.second);
    }
  };

  void Note(const Instruction& in) {
    if (in.Is(spv::OpTypeInt, 3) || in.Is(spv::OpTypeFloat, 3)) {
      sizes_[in[1]] = {in[2] == 64 ? 2u : 1u, 1};
    } else if (in.Is(spv::OpTypeVector, 4)) {
      NoteVector(in[1], in[2], in[3]);
    } else if (in.Is(spv::OpTypeMatrix, 4)) {
      NoteRepeat(in[1], in[2], in[3]);
    } else if (in.Is(spv::OpTypeArray, 4)) {
      if (const auto length = constants_.find(in[3]); length != constants_.end()) {
        NoteRepeat(in[1], in[2], length->second);
      }
    } else if (in.Is(spv::OpTypeStruct, 2)) {
      NoteStruct(in);
    } else if (in.Is(spv::OpConstant, 4)) {
      constants_[in[2]] = in[3];
    } else if (in.Is(spv::OpMemberDecorate, 4) && in[3] == spv::DecorationBuiltIn) {
      built_in_members_.insert({in[1], in[2]});
    }
  }

  void NoteVector(uint32_t type, uint32_t component_type, uint32_t count) {
    const std::optional<Size> component = Of(component_type);
    if (!component) return;
    const uint32_t components = component->components * count;
    // Three or four 64-bit components take two locations.
    sizes_[type] = {components, components > kComponentsPerLocation ? 2u : 1u};
  }

  void NoteRepeat(uint32_t type, uint32_t element_type, uint32_t count) {
    if (const std::optional<Size> element = Of(element_type)) {
      sizes_[type] = {element->components * count, element->locations * count};
    }
  }

  void NoteStruct(const Instruction& in) {
    const std::vector<uint32_t>& members = members_[in[1]] = {in.words.begin() + 2, in.words.end()};
    Size size;
    for (const uint32_t member_type : members) {
      const std::optional<Size> member = Of(member_type);
      if (!member) return;
      size.components += member->components;
      size.locations += member->locations;
    }
    sizes_[in[1]] = size;
  }

  std::unordered_map<uint32_t, Size> sizes_;
  std::unordered_map<uint32_t, uint32_t> constants_;
  std::unordered_map<uint32_t, std::vector<uint32_t>> members_;
  std::unordered_set<std::pair<uint32_t, uint32_t>, MemberHash> built_in_members_;
};

// What a vertex shader's outputs take of the interface.
struct OutputUse {
  uint32_t locations_end = 0;  // One past the last location that its outputs take.
  uint32_t built_in_components = 0;
};

std::optional<OutputUse> SurveyOutputs(std::span<const Instruction> instructions) {
  const TypeSizes sizes(instructions);
  OutputUse use;
  for (const Variable& variable : FindVariables(instructions)) {
    if (variable.storage_class != spv::StorageClassOutput) continue;
    const std::optional<Size> size = variable.pointee ? sizes.Of(*variable.pointee) : std::nullopt;
    if (!size) return std::nullopt;
    if (variable.built_in) {
      use.built_in_components += size->components;
    } else if (const auto built_ins = sizes.BuiltInComponents(*variable.pointee)) {
      use.built_in_components += *built_ins;
    } else if (variable.location) {
      use.locations_end = std::max(use.locations_end, *variable.location + size->locations);
    } else {
      return std::nullopt;
    }
  }
  return use;
}

}  // namespace

std::optional<MotionOutputs> PlaceMotionOutputs(std::span<const uint32_t> module,
                                                const InterfaceLimits& limits) {
  if (module.size() < kHeaderWords) return std::nullopt;
  const std::optional<OutputUse> use = SurveyOutputs(SplitInstructions(module));
  if (!use) return std::nullopt;
  const MotionOutputs outputs{use->locations_end, use->locations_end + 1};
  // The interface counts up to the last component of the last location in use.
  const uint32_t components = (outputs.current + 1) * kComponentsPerLocation;
  if (components + use->built_in_components > limits.vertex_output_components ||
      components > limits.fragment_input_components) {
    return std::nullopt;
  }
  return outputs;
}

}  // namespace prismark::spirv
