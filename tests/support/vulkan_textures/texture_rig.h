#pragma once

#include <array>
#include <memory>
#include <vector>

#include "qor/graphics/vulkan/texture/cache.h"
#include "tests/support/gpu_core/guest_gpu.h"

namespace test {

// The backend's shared memory and texture cache without a command processor, inside an open frame.
// Narrow the device before making one.
class TextureRig final : private qor::graphics::vulkan::Submissions::Observer {
 public:
  using Fetch = qor::graphics::xenos::yu_gpu_texture_fetch_t;
  using Texel = std::array<float, 4>;

  explicit TextureRig(const qor::ui::vulkan::VulkanDevice& device, VkExtent2D scale = {1, 1});
  ~TextureRig();

  // Runs what has been recorded, closes the frame and opens the next.
  void FinishFrame();
  // Requests the texture through fetch constant 0.
  void Bind(const Fetch& fetch);
  // A level of what a fetch instruction would get, slice by slice or layer by layer.
  std::vector<Texel> Read(qor::graphics::xenos::FetchOpDimension dimension, bool is_signed,
                          VkExtent3D size, uint32_t level = 0);

  GuestGpu guest;
  qor::graphics::vulkan::Services services;
  qor::graphics::vulkan::VulkanSharedMemory shared_memory{services, *guest.memory};
  std::unique_ptr<qor::graphics::vulkan::VulkanTextureCache> textures;

 private:
  void OnSubmissionOpened() override;
  void OnFrameOpened() override { textures->BeginFrame(); }
  void OnFrameClosing() override { textures->EndFrame(); }
  void OnSubmissionEnding() override { shared_memory.EndSubmission(); }
  void OnSubmissionsCompleted() override { shared_memory.CompletedSubmissionUpdated(); }

  VkPipeline GetReader(qor::graphics::xenos::FetchOpDimension dimension);

  qor::ui::vulkan::Unique<VkDescriptorSetLayout> set_layout_;
  qor::ui::vulkan::Unique<VkPipelineLayout> layout_;
  qor::ui::vulkan::Unique<VkSampler> sampler_;
  std::array<qor::ui::vulkan::Unique<VkPipeline>, 4> readers_;
};

// A compute pipeline from GLSL without a version line. A mistake in it is fatal.
qor::ui::vulkan::Unique<VkPipeline> CompileComputePipeline(
    const qor::ui::vulkan::VulkanDevice& device, VkPipelineLayout layout, std::string_view source);

}  // namespace test
