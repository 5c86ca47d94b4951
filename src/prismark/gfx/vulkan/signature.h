#pragma once

#include <span>
#include <vector>

#include "prismark/gfx/binding.h"
#include "prismark/gfx/vulkan/binding_layout.h"

namespace prismark::gfx {

constexpr uint32_t kMaxDescriptors = 256;
constexpr uint32_t kMaxUniformBlocks = 16;

VkShaderStageFlagBits ToVulkan(ShaderStage stage);

struct VariableInfo {
  ShaderResource resource;
  VkShaderStageFlags stages = 0;
  uint32_t index = 0;
  // Push constants have neither of these.
  uint32_t binding = 0;
  uint32_t first_slot = 0;
  VkSampler sampler = VK_NULL_HANDLE;  // From the pipeline's named samplers.

  uint32_t slots() const {
    return resource.type == VariableType::kPushConstants ? 0 : resource.count;
  }
};

// The variables of a pipeline's shaders, laid out in one descriptor set. Immutable.
class Signature final : public RefCounted {
 public:
  // `second` may be null.
  static Ref<Signature> Create(Backend& backend, std::string_view name, const Shader& first,
                               const Shader* second, std::span<const NamedSampler> samplers);

  std::span<const VariableInfo> variables() const { return variables_; }
  uint32_t slot_count() const { return slot_count_; }
  BindingLayout* layout() const { return layout_; }
  bool compute() const { return compute_; }

  // The shader's module with the sets and bindings of this layout.
  std::vector<uint32_t> Remap(const Shader& shader) const;

 private:
  Signature() = default;
  void Add(const Shader& shader, const Shader* earlier);
  BindingLayoutDesc AssignBindings();
  const char* ExceededLimit(const VkPhysicalDeviceLimits& limits) const;

  std::vector<VariableInfo> variables_;
  // For each stage, the variable of each of its shader's resources.
  std::array<std::vector<uint32_t>, 3> variable_of_resource_;
  uint32_t slot_count_ = 0;
  BindingLayout* layout_ = nullptr;
  bool compute_ = false;
  bool constants_in_storage_ = false;  // DeviceInfo::constants_in_storage_buffers, where it fits.
};

// The module with its uniform blocks marked as read-only storage buffers, laid out as before.
// For modules up to SPIR-V 1.3.
std::vector<uint32_t> ReadUniformBlocksAsStorage(std::span<const uint32_t> module);

}  // namespace prismark::gfx
