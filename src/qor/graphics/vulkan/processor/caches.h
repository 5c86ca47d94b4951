#pragma once

#include <cstdint>
#include <memory>

#include "qor/graphics/guest/register_file.h"
#include "qor/graphics/vulkan/memory/primitive_processor.h"
#include "qor/graphics/vulkan/memory/shared_memory.h"
#include "qor/graphics/vulkan/pipeline/cache.h"
#include "qor/graphics/vulkan/render_target/cache.h"
#include "qor/graphics/vulkan/services/services.h"
#include "qor/graphics/vulkan/texture/cache.h"

namespace qor::graphics::vulkan {

// Owns what the backend keeps of the guest's memory, primitives, render targets, shaders and
// textures, and tells each of them of submissions and frames. Destroyed with the GPU idle.
class Caches final : private Submissions::Observer {
 public:
  Caches(Services& services, const RegisterFile& regs, memory::Memory& memory)
      : services_(services), regs_(regs), memory_(memory) {}
  ~Caches() { services_.submissions.RemoveObserver(*this); }

  // False, with a message, on failure, as on a device that lacks what the backend needs.
  bool Initialize();
  // The GPU must be idle.
  void ClearCache();

  VulkanSharedMemory& shared_memory() const { return *shared_memory_; }
  VulkanPrimitiveProcessor& primitives() const { return *primitives_; }
  VulkanRenderTargetCache& render_targets() const { return *render_targets_; }
  VulkanPipelineCache& pipelines() const { return *pipelines_; }
  VulkanTextureCache& textures() const { return *textures_; }

  bool uses_interlock() const {
    return render_targets_->config().path == RenderTargetCache::Path::kPixelShaderInterlock;
  }
  // The first set of every guest draw.
  VkDescriptorSet shared_memory_and_edram_set() const { return shared_memory_and_edram_set_; }

 private:
  bool CreateSharedMemoryAndEdramSet(uint32_t binding_count);

  void OnSubmissionOpened() override;
  void OnFrameOpened() override;
  void OnFrameClosing() override;
  void OnSubmissionEnding() override;
  void OnFrameClosed() override;
  void OnSubmissionsCompleted() override;

  Services& services_;
  const RegisterFile& regs_;
  memory::Memory& memory_;

  // Each may use those above it.
  std::unique_ptr<VulkanSharedMemory> shared_memory_;
  std::unique_ptr<VulkanPrimitiveProcessor> primitives_;
  std::unique_ptr<VulkanRenderTargetCache> render_targets_;
  std::unique_ptr<VulkanPipelineCache> pipelines_;
  std::unique_ptr<VulkanTextureCache> textures_;

  Unique<VkDescriptorPool> descriptor_pool_;
  VkDescriptorSet shared_memory_and_edram_set_ = VK_NULL_HANDLE;
};

}  // namespace qor::graphics::vulkan
