#include "prismark/gfx/vulkan/signature.h"

#include <algorithm>

#include "prismark/gfx/vulkan/backend.h"

namespace prismark::gfx {
namespace {

VkDescriptorType DescriptorType(VariableType type) {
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
      return VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC;
  }
}

// Some devices allow only eight dynamic uniform buffers, which the guest's shaders would exceed if
// the blocks that both stages read were counted twice.
bool AreOneVariable(const Shader& shader_a, const ShaderResource& a, const Shader& shader_b,
                    const ShaderResource& b) {
  if (a.type != b.type) return false;
  if (a.type == VariableType::kPushConstants) return true;
  return a.type == VariableType::kUniformBlock && a.name == b.name && a.count == b.count &&
         shader_a.words()[a.set_word] == shader_b.words()[b.set_word] &&
         shader_a.words()[a.binding_word] == shader_b.words()[b.binding_word];
}

}  // namespace

VkShaderStageFlagBits ToVulkan(ShaderStage stage) {
  constexpr std::array kStages{VK_SHADER_STAGE_VERTEX_BIT, VK_SHADER_STAGE_FRAGMENT_BIT,
                               VK_SHADER_STAGE_COMPUTE_BIT};
  return kStages[static_cast<size_t>(stage)];
}

Ref<Signature> Signature::Create(Backend& backend, std::string_view name, const Shader& first,
                                 const Shader* second, std::span<const NamedSampler> samplers) {
  Ref<Signature> signature = new Signature;
  signature->compute_ = first.stage() == ShaderStage::kCompute;
  signature->Add(first, nullptr);
  if (second) signature->Add(*second, &first);
  const BindingLayoutDesc desc = signature->AssignBindings();
  if (const char* problem = signature->ExceededLimit(backend.limits())) {
    backend.Refuse(name, problem);
    return nullptr;
  }
  for (VariableInfo& variable : signature->variables_) {
    const auto named = std::ranges::find(samplers, variable.resource.name, &NamedSampler::name);
    if (named != samplers.end()) variable.sampler = backend.GetSampler(named->desc);
  }
  signature->layout_ = backend.GetBindingLayout(desc);
  return signature->layout_ ? signature : nullptr;
}

void Signature::Add(const Shader& shader, const Shader* earlier) {
  const size_t earlier_count = variables_.size();
  for (const ShaderResource& resource : shader.resources()) {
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
    variable.resource.count = std::max(variable.resource.count, resource.count);
    variable_of_resource_[static_cast<size_t>(shader.stage())].push_back(variable.index);
  }
}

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
    desc.entries.push_back({DescriptorType(resource.type), resource.count, variable.stages,
                            resource.shape, resource.writable});
  }
  return desc;
}

const char* Signature::ExceededLimit(const VkPhysicalDeviceLimits& limits) const {
  using enum VariableType;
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
  if (count(kUniformBlock, VK_SHADER_STAGE_ALL) >
      std::min(kMaxUniformBlocks, limits.maxDescriptorSetUniformBuffersDynamic)) {
    return "too many uniform blocks";
  }
  for (const ShaderStage each :
       {ShaderStage::kVertex, ShaderStage::kPixel, ShaderStage::kCompute}) {
    const VkShaderStageFlags stage = ToVulkan(each);
    const uint64_t combined = count(kTextureWithSampler, stage);
    if (combined + count(kSampler, stage) > limits.maxPerStageDescriptorSamplers ||
        combined + count(kTexture, stage) > limits.maxPerStageDescriptorSampledImages ||
        count(kStorageImage, stage) > limits.maxPerStageDescriptorStorageImages ||
        count(kStorageBlock, stage) > limits.maxPerStageDescriptorStorageBuffers) {
      return "too many resources in one stage";
    }
  }
  return nullptr;
}

std::vector<uint32_t> Signature::Remap(const Shader& shader) const {
  std::vector<uint32_t> words(shader.words().begin(), shader.words().end());
  const auto& variable_of = variable_of_resource_[static_cast<size_t>(shader.stage())];
  for (size_t i = 0; i < variable_of.size(); ++i) {
    const ShaderResource& resource = shader.resources()[i];
    if (resource.type == VariableType::kPushConstants) continue;
    words[resource.set_word] = 0;
    words[resource.binding_word] = variables_[variable_of[i]].binding;
  }
  return words;
}

}  // namespace prismark::gfx
