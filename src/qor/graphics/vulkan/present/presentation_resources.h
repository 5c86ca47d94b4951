#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "qor/graphics/vulkan/services/device.h"
#include "qor/graphics/vulkan/services/submissions.h"

namespace qor::graphics::vulkan {

// One form of the shader that applies the gamma ramp.
struct GammaVariant {
  bool pwl = false;
  bool luma = false;
  bool swap_red_blue = false;
};

// The layouts, descriptor sets and pipelines with which a swap writes the presenter's image.
class PresentationResources {
 public:
  // One of each for every frame in flight, for the frame to write.
  struct FrameSets {
    VkDescriptorSet source = VK_NULL_HANDLE;
    VkDescriptorSet destination = VK_NULL_HANDLE;
    VkDescriptorSet fxaa_source = VK_NULL_HANDLE;
    VkDescriptorSet fxaa_destination = VK_NULL_HANDLE;
  };
  // The gamma shaders take the first two.
  struct PushConstants {
    VkExtent2D size;
    std::array<float, 2> texel_size;
  };

  explicit PresentationResources(const VulkanDevice& device) : device_(device) {}

  // False, with a message, on failure. What only warns leaves its pipeline null.
  bool Initialize(std::span<const Unique<VkBufferView>> ramp_views);

  VkDescriptorSet ramp_set(size_t view_index) const { return ramp_sets_[view_index]; }
  const FrameSets& frame_sets(uint64_t frame) const {
    return frame_sets_[frame % frame_sets_.size()];
  }
  VkSampler fxaa_sampler() const { return fxaa_sampler_.get(); }

  // Sets: ramp, source. The two plain pipelines always exist.
  VkPipelineLayout graphics_layout() const { return graphics_layout_.get(); }
  VkRenderPass render_pass() const { return render_pass_.get(); }
  VkPipeline graphics_pipeline(GammaVariant variant) const {
    return graphics_pipelines_[Index(variant)].get();
  }
  // Sets: ramp, source, destination.
  VkPipelineLayout compute_layout() const { return compute_layout_.get(); }
  VkPipeline compute_pipeline(GammaVariant variant) const {
    return compute_pipelines_[Index(variant)].get();
  }
  // Sets: FXAA source, FXAA destination.
  VkPipelineLayout fxaa_layout() const { return fxaa_layout_.get(); }
  VkPipeline fxaa_pipeline(bool extreme) const { return fxaa_pipelines_[extreme].get(); }

 private:
  enum SetKind { kSampledImage, kUniformTexelBuffer, kCombinedImageSampler, kStorageImage, kKinds };
  using GammaPipelines = std::array<Unique<VkPipeline>, 8>;

  static size_t Index(GammaVariant variant) {
    return variant.pwl | variant.luma << 1 | variant.swap_red_blue << 2;
  }

  // Layouts, sets and the pass: presentation_resources.cc.
  bool CreateSetLayouts();
  bool CreateDescriptorPool(uint32_t ramp_set_count);
  bool AllocateSet(SetKind kind, const char* name, VkDescriptorSet& set);
  bool CreateRampSets(std::span<const Unique<VkBufferView>> views);
  bool AllocateFrameSets();
  bool CreateFxaaSampler();
  bool CreatePipelineLayouts();
  bool CreateRenderPass();

  // presentation_pipelines.cc.
  bool CreateGraphicsPipelines();
  Unique<VkPipeline> CreateGraphicsPipeline(VkShaderModule vertex, VkShaderModule fragment) const;
  void CreateComputePipelines();
  void CreateRedBlueFallbacks(VkShaderModule vertex);
  void CreateFxaaPipelines();

  const VulkanDevice& device_;
  std::array<Unique<VkDescriptorSetLayout>, kKinds> set_layouts_;
  Unique<VkDescriptorPool> pool_;
  std::vector<VkDescriptorSet> ramp_sets_;
  std::array<FrameSets, Submissions::kMaxFramesInFlight> frame_sets_;
  Unique<VkSampler> fxaa_sampler_;
  Unique<VkPipelineLayout> graphics_layout_;
  Unique<VkPipelineLayout> compute_layout_;
  Unique<VkPipelineLayout> fxaa_layout_;
  Unique<VkRenderPass> render_pass_;
  GammaPipelines graphics_pipelines_;
  GammaPipelines compute_pipelines_;
  std::array<Unique<VkPipeline>, 2> fxaa_pipelines_;
};

}  // namespace qor::graphics::vulkan
