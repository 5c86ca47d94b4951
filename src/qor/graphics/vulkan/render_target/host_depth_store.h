#pragma once

#include <array>
#include <span>

#include "qor/graphics/vulkan/render_target/descriptors.h"
#include "qor/graphics/vulkan/render_target/edram_buffer.h"
#include "qor/graphics/vulkan/render_target/render_target.h"
#include "qor/graphics/vulkan/services/services.h"

namespace qor::graphics::vulkan {

// A transfer cannot read the image that it draws to, so where a depth target is to keep its own
// host depth, this parks that depth in the EDRAM buffer first.
class HostDepthStore {
 public:
  using Transfer = RenderTargetCache::Transfer;

  HostDepthStore(Services& services, const RenderTargetCache& cache,
                 const RenderTargetConfig& config, EdramBuffer& edram)
      : services_(services), cache_(cache), config_(config), edram_(edram) {}

  // Logs a failure.
  bool Initialize(const RenderTargetDescriptors& descriptors);

  // Stores what the target's transfers need, outside the cutout, for fragment shaders to read.
  void Store(VulkanRenderTarget& target, std::span<const Transfer> transfers,
             const Transfer::Rectangle* cutout);

 private:
  void Begin(VulkanRenderTarget& target);
  void Dispatch(const Transfer::Rectangle& rectangle, xenos::MsaaSamples samples);

  Services& services_;
  const RenderTargetCache& cache_;
  const RenderTargetConfig& config_;
  EdramBuffer& edram_;

  Unique<VkPipelineLayout> layout_;
  // By xenos::MsaaSamples.
  std::array<Unique<VkPipeline>, 3> pipelines_;
};

}  // namespace qor::graphics::vulkan
