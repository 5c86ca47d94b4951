#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

#include "qor/graphics/vulkan/services/device.h"
#include "qor/graphics/vulkan/services/submissions.h"
#include "qor/ui/vulkan/descriptor_pools.h"

namespace qor::graphics::vulkan {

// A layout whose sets last for one frame, with those of them that no frame in flight uses.
class TransientSetLayout {
 public:
  const VkDescriptorSetLayout& get() const { return layout_.get(); }

 private:
  friend class Descriptors;

  Unique<VkDescriptorSetLayout> layout_;
  std::vector<VkDescriptorPoolSize> counts_;
  ui::vulkan::LinkedTypeDescriptorSetAllocator* allocator_ = nullptr;
  std::vector<VkDescriptorSet> free_sets_;
};

// What a pipeline knows of its layout. The pipeline cache holds layouts only through this, and the
// command processor, which makes them all, keeps them until its caches go.
class PipelineLayoutProvider {
 public:
  virtual ~PipelineLayoutProvider() = default;
  virtual VkPipelineLayout GetPipelineLayout() const = 0;
};

// The layout of the guest pipelines that have the same numbers of textures and samplers. Its sets
// are those of spirv::DescriptorSet.
class PipelineLayout final : public PipelineLayoutProvider {
 public:
  PipelineLayout(Unique<VkPipelineLayout> layout, TransientSetLayout& vertex_textures,
                 TransientSetLayout& pixel_textures)
      : layout_(std::move(layout)),
        vertex_textures_(vertex_textures),
        pixel_textures_(pixel_textures) {}

  VkPipelineLayout GetPipelineLayout() const override { return layout_.get(); }
  TransientSetLayout& vertex_textures() const { return vertex_textures_; }
  TransientSetLayout& pixel_textures() const { return pixel_textures_; }

 private:
  Unique<VkPipelineLayout> layout_;
  TransientSetLayout& vertex_textures_;
  TransientSetLayout& pixel_textures_;
};

// Storage buffers for a compute shader, from binding 0 on.
enum class SingleTransientDescriptorLayout { kStorageBufferCompute, kStorageBufferPairCompute };

// Owns the descriptor set and pipeline layouts that the backend shares, for its whole life, and
// hands out descriptor sets that are valid until the current frame closes.
class Descriptors {
 public:
  Descriptors(const VulkanDevice& device, const Submissions& submissions,
              VkShaderStageFlags guest_vertex_stages);

  // Both log a failure. The second comes before the first pipeline layout.
  bool CreateFixedLayouts();
  bool CreateSharedMemoryAndEdramLayout(uint32_t shared_memory_binding_count, bool with_edram);

  VkDescriptorSetLayout shared_memory_and_edram_layout() const { return shared_memory_.get(); }
  // The type of the constant buffers, as SpirvFeatures::constants_in_storage_buffers chooses.
  VkDescriptorType constants_type() const { return constants_type_; }
  const VkDescriptorSetLayout& GetSingleTransientDescriptorLayout(
      SingleTransientDescriptorLayout layout) const {
    return storage_buffers_[static_cast<size_t>(layout)].get();
  }
  // Null, with a message, on failure.
  const PipelineLayout* GetPipelineLayout(size_t pixel_textures, size_t pixel_samplers,
                                          size_t vertex_textures, size_t vertex_samplers);

  // Each is null on failure. The caller writes the set.
  VkDescriptorSet Allocate(TransientSetLayout& layout);
  VkDescriptorSet AllocateConstantsDescriptor() { return Allocate(constants_); }
  VkDescriptorSet AllocateSingleTransientDescriptor(SingleTransientDescriptorLayout layout) {
    return Allocate(storage_buffers_[static_cast<size_t>(layout)]);
  }
  // A set of the single transient layout for one or two buffers, already written.
  VkDescriptorSet WriteTransientStorageBuffers(std::span<const VkDescriptorBufferInfo> buffers);

  // Takes back the sets of the frames that have completed.
  void Reclaim();
  // Frees every transient set. The GPU must be idle.
  void ClearTransientDescriptorPools();

 private:
  using Allocator = ui::vulkan::LinkedTypeDescriptorSetAllocator;
  // Is vertex, textures, samplers.
  using TextureDescriptorSetLayoutKey = std::tuple<bool, size_t, size_t>;
  using PipelineLayoutKey = std::array<size_t, 4>;

  struct UsedSet {
    uint64_t frame;
    TransientSetLayout* layout;
    VkDescriptorSet set;
  };

  bool CreateLayout(TransientSetLayout& layout, Allocator& allocator,
                    std::span<const VkDescriptorSetLayoutBinding> bindings) const;
  bool CreateConstantsLayout();
  TransientSetLayout* GetTextureDescriptorSetLayout(bool is_vertex, size_t textures,
                                                    size_t samplers);

  const VulkanDevice& device_;
  const Submissions& submissions_;
  const VkShaderStageFlags guest_vertex_stages_;
  const VkDescriptorType constants_type_;

  Allocator uniform_buffer_allocator_;
  Allocator storage_buffer_allocator_;
  Allocator texture_allocator_;
  std::vector<UsedSet> used_sets_;  // Oldest first.

  Unique<VkDescriptorSetLayout> shared_memory_;
  TransientSetLayout empty_;
  TransientSetLayout constants_;
  std::array<TransientSetLayout, 2> storage_buffers_;
  std::map<TextureDescriptorSetLayoutKey, TransientSetLayout> texture_layouts_;
  std::map<PipelineLayoutKey, PipelineLayout> pipeline_layouts_;
};

// Each is empty on failure.
VkDescriptorSet AllocateDescriptorSet(const VulkanDevice& device, VkDescriptorPool pool,
                                      VkDescriptorSetLayout layout);
Unique<VkDescriptorSetLayout> CreateSetLayout(
    const VulkanDevice& device, std::span<const VkDescriptorSetLayoutBinding> bindings);
Unique<VkPipelineLayout> CreatePipelineLayout(
    const VulkanDevice& device, std::span<const VkDescriptorSetLayout> sets,
    std::span<const VkPushConstantRange> push_constants = {});

}  // namespace qor::graphics::vulkan
