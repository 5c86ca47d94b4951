/*
 * Builds three descriptor set layouts, one for a storage buffer and two for sampled images, and a
 * set pool for each image layout. The storage buffer layout gets no pool here.
 */
#include "qor/graphics/vulkan/render_target/descriptors.h"

#include <span>
#include <vector>

#include "qor/graphics/vulkan/render_target/creation.h"

namespace qor::graphics::vulkan {
namespace {

constexpr uint32_t kSetsPerPool = 256;
constexpr VkDescriptorPoolSize kOneBuffer{VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1};
constexpr VkDescriptorPoolSize kOneImage{VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, 1};
constexpr VkDescriptorPoolSize kTwoImages{VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, 2};

// A binding for each descriptor.
bool CreateLayout(const VulkanDevice& device, VkDescriptorPoolSize contents, const char* name,
                  Unique<VkDescriptorSetLayout>& layout) {
  std::vector<VkDescriptorSetLayoutBinding> bindings;
  for (uint32_t i = 0; i < contents.descriptorCount; ++i) {
    bindings.push_back(
        {i, contents.type, 1, VK_SHADER_STAGE_FRAGMENT_BIT | VK_SHADER_STAGE_COMPUTE_BIT, nullptr});
  }
  // Bindings are numbered from 0 in order, so kTwoImages gives bindings 0 and 1, visible to
  // fragment and compute shaders alike.
  layout = CreateSetLayout(device, bindings);
  return CheckCreated(layout, "the descriptor set layout with {}", name);
}

}  // namespace

bool RenderTargetDescriptors::Initialize(const VulkanDevice& device) {
  if (!CreateLayout(device, kOneBuffer, "one storage buffer", storage_buffer_) ||
      !CreateLayout(device, kOneImage, "one sampled image", color_) ||
      !CreateLayout(device, kTwoImages, "two sampled images", depth_stencil_)) {
    return false;
  }
  // The pools take the layout handles, so they come after the layouts. target_pool dereferences
  // these optionals and must not be called before Initialize has returned true.
  color_pool_.emplace(device, kSetsPerPool, std::span(&kOneImage, 1), color_.get());
  depth_stencil_pool_.emplace(device, kSetsPerPool, std::span(&kTwoImages, 1),
                              depth_stencil_.get());
  return true;
}

}  // namespace qor::graphics::vulkan
