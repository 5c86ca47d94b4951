/*
 * Merges the resources of one or two shaders into a single list of variables and gives them
 * bindings in one descriptor set. `Create` adds the shaders in turn, assigns bindings, checks the
 * device's limits, then fetches the samplers and the layout. `Remap` later writes the same
 * bindings into a copy of a shader's words. When constants live in storage buffers, the descriptor
 * types, the limits and the module all have to change together, and `constants_in_storage_` steers
 * the three.
 */
#include "prismark/gfx/vulkan/signature.h"

#include <algorithm>
#include <spirv_cross/spirv.hpp>
#include <unordered_map>

#include "prismark/gfx/vulkan/backend.h"

namespace prismark::gfx {
namespace {

// Uniform blocks take the default case. Push constants do not get here, as `AssignBindings` skips
// them.
VkDescriptorType DescriptorType(VariableType type, bool constants_in_storage) {
  switch (type) {
    case VariableType::kStorageBlock:
      return VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
    case VariableType::kTexture:
      return VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
    case VariableType::kTextureWithSampler:
      return VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
    case VariableType::kStorageImage:
      return VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
    case VariableType::kSampler:
      return VK_DESCRIPTOR_TYPE_SAMPLER;
    default:
      return constants_in_storage ? VK_DESCRIPTOR_TYPE_STORAGE_BUFFER_DYNAMIC
                                  : VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC;
  }
}

// A module up to SPIR-V 1.3 may still mark a block of the Uniform storage class as a storage
// buffer, which leaves every member's offset and every access as it is.
constexpr uint32_t kLastVersionWithBufferBlocks = 0x00010300;

bool AllowsBufferBlocks(const Shader& shader) {
  // Word 1 of a module is its version, with the minor number in the second-lowest byte: 1.4 is
  // 0x00010400 and fails.
  return shader.words().size() > 1 && shader.words()[1] <= kLastVersionWithBufferBlocks;
}

// A struct that variables of the Uniform storage class hold, directly or in arrays.
struct UniformBlock {
  uint32_t type = 0;
  uint32_t members = 0;
};

// Calls `visit(at, opcode, word_count)` for each instruction after the header, and returns where
// the walk ended: at the end, or at a malformed instruction.
template <typename Visit>
size_t ForEachInstruction(std::span<const uint32_t> words, Visit visit) {
  size_t at = 5;
  while (at < words.size()) {
    const uint32_t count = words[at] >> 16, opcode = words[at] & 0xFFFF;
    // A count of zero would keep the walk in place forever, and one past the end would read
    // outside the module.
    if (count == 0 || at + count > words.size()) break;
    visit(at, opcode, count);
    at += count;
  }
  return at;
}

// Types come before the variables that use them, so one walk finds every block.
std::vector<UniformBlock> FindUniformBlocks(std::span<const uint32_t> words) {
  // Ids are followed from variable to struct: a variable of pointer type 8, which points to array
  // 7 of struct 5, yields block 5.
  std::unordered_map<uint32_t, uint32_t> element_of, pointee_of, members_of;
  std::vector<UniformBlock> blocks;
  ForEachInstruction(words, [&](size_t at, uint32_t opcode, uint32_t count) {
    if ((opcode == spv::OpTypeArray || opcode == spv::OpTypeRuntimeArray) && count >= 3) {
      element_of[words[at + 1]] = words[at + 2];
    } else if (opcode == spv::OpTypeStruct && count >= 2) {
      // One word holds the opcode and one the id; the rest are member types, so 5 words mean 3
      // members.
      members_of[words[at + 1]] = count - 2;
    } else if (opcode == spv::OpTypePointer && count == 4 &&
               words[at + 2] == spv::StorageClassUniform) {
      pointee_of[words[at + 1]] = words[at + 3];
    } else if (opcode == spv::OpVariable && count >= 4 && pointee_of.contains(words[at + 1])) {
      uint32_t type = pointee_of[words[at + 1]];
      while (element_of.contains(type)) type = element_of[type];
      // Two variables of one struct list it twice, which changes nothing, as the lookup takes the
      // first match.
      if (members_of.contains(type)) blocks.push_back({type, members_of[type]});
    }
  });
  return blocks;
}

}  // namespace

std::vector<uint32_t> ReadUniformBlocksAsStorage(std::span<const uint32_t> module) {
  // A module's decorations come before its types, so the blocks have to be known before the copy
  // starts.
  const std::vector<UniformBlock> blocks = FindUniformBlocks(module);
  // A module shorter than the header is copied whole, and the walk then adds nothing.
  std::vector<uint32_t> words(module.begin(), module.begin() + std::min<size_t>(5, module.size()));
  const size_t end = ForEachInstruction(module, [&](size_t at, uint32_t opcode, uint32_t count) {
    const auto instruction = module.subspan(at, count);
    words.insert(words.end(), instruction.begin(), instruction.end());
    if (opcode != spv::OpDecorate || count != 3 || module[at + 2] != spv::DecorationBlock) return;
    const auto block = std::ranges::find(blocks, module[at + 1], &UniformBlock::type);
    // Structs held by other storage classes, such as push constants, carry the same decoration and
    // keep it.
    if (block == blocks.end()) return;
    words.back() = spv::DecorationBufferBlock;
    // Each member is declared read-only as well, as a storage buffer that the vertex stage reads
    // must be.
    for (uint32_t member = 0; member < block->members; ++member) {
      // The upper half of the first word is the instruction's length, 4 words, so a block of 3
      // members grows the module by 12.
      words.insert(words.end(), {4u << 16 | spv::OpMemberDecorate, block->type, member,
                                 static_cast<uint32_t>(spv::DecorationNonWritable)});
    }
  });
  // A malformed rest is left to the driver's own checks, as it stands.
  if (end < module.size()) words.insert(words.end(), module.begin() + ptrdiff_t(end), module.end());
  return words;
}

namespace {

// Some devices allow only eight dynamic uniform buffers, which the guest's shaders would exceed if
// the blocks that both stages read were counted twice.
bool AreOneVariable(const Shader& shader_a, const ShaderResource& a, const Shader& shader_b,
                    const ShaderResource& b) {
  if (a.type != b.type) return false;
  if (a.type == VariableType::kPushConstants) return true;
  // Set and binding are read from the original words, and two blocks have to agree in these as
  // well as in name and count. Other types are never shared.
  return a.type == VariableType::kUniformBlock && a.name == b.name && a.count == b.count &&
         shader_a.words()[a.set_word] == shader_b.words()[b.set_word] &&
         shader_a.words()[a.binding_word] == shader_b.words()[b.binding_word];
}

}  // namespace

VkShaderStageFlagBits ToVulkan(ShaderStage stage) {
  constexpr std::array kStages{VK_SHADER_STAGE_VERTEX_BIT, VK_SHADER_STAGE_FRAGMENT_BIT,
                               VK_SHADER_STAGE_COMPUTE_BIT};
  // The array has to keep the order of the `ShaderStage` values.
  return kStages[static_cast<size_t>(stage)];
}

Ref<Signature> Signature::Create(Backend& backend, std::string_view name, const Shader& first,
                                 const Shader* second, std::span<const NamedSampler> samplers) {
  Ref<Signature> signature = new Signature;
  signature->compute_ = first.stage() == ShaderStage::kCompute;
  // Both shaders have to qualify, since a block they share has one descriptor type.
  signature->constants_in_storage_ = backend.info().constants_in_storage_buffers &&
                                     AllowsBufferBlocks(first) &&
                                     (!second || AllowsBufferBlocks(*second));
  signature->Add(first, nullptr);
  if (second) signature->Add(*second, &first);
  const BindingLayoutDesc desc = signature->AssignBindings();
  if (const char* problem = signature->ExceededLimit(backend.limits())) {
    backend.Refuse(name, problem);
    return nullptr;
  }
  for (VariableInfo& variable : signature->variables_) {
    const auto named = std::ranges::find(samplers, variable.resource.name, &NamedSampler::name);
    // Variables that no named sampler matches keep a null handle.
    if (named != samplers.end()) variable.sampler = backend.GetSampler(named->desc);
  }
  signature->layout_ = backend.GetBindingLayout(desc);
  return signature->layout_ ? signature : nullptr;
}

void Signature::Add(const Shader& shader, const Shader* earlier) {
  const size_t earlier_count = variables_.size();
  for (const ShaderResource& resource : shader.resources()) {
    // Limited to the variables of the first shader, so that two resources of one shader are never
    // merged. In the first call the range is empty, and `earlier`, then null, is not touched. It
    // is made anew for each resource because `emplace_back` may move the vector.
    const auto candidates = std::span(variables_).first(earlier_count);
    const auto same = std::ranges::find_if(candidates, [&](const VariableInfo& variable) {
      return AreOneVariable(*earlier, variable.resource, shader, resource);
    });
    const auto next_index = static_cast<uint32_t>(variables_.size());
    VariableInfo& variable =
        same != candidates.end()
            ? *same
            : variables_.emplace_back(VariableInfo{.resource = resource, .index = next_index});
    variable.stages |= ToVulkan(shader.stage());
    // For push constants the count is in bytes: blocks of 64 and 80 bytes become one range of 80.
    variable.resource.count = std::max(variable.resource.count, resource.count);
    // One entry for each resource, in the shader's order, which `Remap` relies on.
    variable_of_resource_[static_cast<size_t>(shader.stage())].push_back(variable.index);
  }
}

// Bindings count variables, while slots count descriptors. Given a uniform block, push constants
// and an array of 4 textures, the block gets binding 0 and slot 0, the textures get binding 1 and
// slots 1 to 4, and `slot_count_` ends at 5.
BindingLayoutDesc Signature::AssignBindings() {
  BindingLayoutDesc desc;
  for (VariableInfo& variable : variables_) {
    const ShaderResource& resource = variable.resource;
    if (resource.type == VariableType::kPushConstants) {
      desc.push_bytes = resource.count;
      desc.push_stages = variable.stages;
      continue;
    }
    variable.binding = static_cast<uint32_t>(desc.entries.size());
    variable.first_slot = std::exchange(slot_count_, slot_count_ + resource.count);
    desc.entries.push_back({DescriptorType(resource.type, constants_in_storage_), resource.count,
                            variable.stages, resource.shape, resource.writable});
  }
  return desc;
}

const char* Signature::ExceededLimit(const VkPhysicalDeviceLimits& limits) const {
  using enum VariableType;
  // Adds up descriptors, not variables, so an array of 4 textures counts 4. A variable that
  // several of the given stages use is counted once.
  const auto count = [this](VariableType type, VkShaderStageFlags stages) {
    uint64_t total = 0;
    for (const VariableInfo& variable : variables_) {
      if (variable.resource.type == type && (variable.stages & stages)) {
        total += variable.resource.count;
      }
    }
    return total;
  };
  if (slot_count_ > kMaxDescriptors) return "too many resources";
  if (count(kPushConstants, VK_SHADER_STAGE_ALL) > kMaxPushBytes) return "too many push constants";
  const uint32_t dynamic_limit = constants_in_storage_
                                     ? limits.maxDescriptorSetStorageBuffersDynamic
                                     : limits.maxDescriptorSetUniformBuffersDynamic;
  if (count(kUniformBlock, VK_SHADER_STAGE_ALL) > std::min(kMaxUniformBlocks, dynamic_limit)) {
    return "too many uniform blocks";
  }
  for (const ShaderStage each :
       {ShaderStage::kVertex, ShaderStage::kPixel, ShaderStage::kCompute}) {
    const VkShaderStageFlags stage = ToVulkan(each);
    // A combined descriptor takes from both the sampler and the image limit.
    const uint64_t combined = count(kTextureWithSampler, stage);
    if (combined + count(kSampler, stage) > limits.maxPerStageDescriptorSamplers ||
        combined + count(kTexture, stage) > limits.maxPerStageDescriptorSampledImages ||
        count(kStorageImage, stage) > limits.maxPerStageDescriptorStorageImages ||
        count(kStorageBlock, stage) + (constants_in_storage_ ? count(kUniformBlock, stage) : 0) >
            limits.maxPerStageDescriptorStorageBuffers) {
      return "too many resources in one stage";
    }
  }
  return nullptr;
}

std::vector<uint32_t> Signature::Remap(const Shader& shader) const {
  std::vector<uint32_t> words(shader.words().begin(), shader.words().end());
  // The list is found by stage alone, so `shader` has to be one that `Create` was given. Its entry
  // `i` belongs to resource `i`.
  const auto& variable_of = variable_of_resource_[static_cast<size_t>(shader.stage())];
  for (size_t i = 0; i < variable_of.size(); ++i) {
    const ShaderResource& resource = shader.resources()[i];
    if (resource.type == VariableType::kPushConstants) continue;
    words[resource.set_word] = 0;
    words[resource.binding_word] = variables_[variable_of[i]].binding;
  }
  // After the bindings, whose places in the module this moves.
  return constants_in_storage_ ? ReadUniformBlocksAsStorage(words) : words;
}

}  // namespace prismark::gfx
