#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "qor/graphics/vulkan/render_target/host_depth_store.h"
#include "qor/graphics/vulkan/render_target/render_passes.h"
#include "qor/graphics/vulkan/render_target/transfer_pipelines.h"
#include "qor/ui/vulkan/upload_buffer_pool.h"

namespace qor::graphics::vulkan {

// Draws the tiles that a host render target takes over into it, and clears targets for resolves.
class RenderTargetTransfers {
 public:
  using RenderTarget = RenderTargetCache::RenderTarget;
  using Transfer = RenderTargetCache::Transfer;

  struct Clears {
    // The guest's bits, for each target.
    std::span<const uint64_t> values;
    // Nothing is transferred into it.
    Transfer::Rectangle rectangle;
  };

  RenderTargetTransfers(Services& services, const RenderTargetCache& cache,
                        const RenderTargetConfig& config, EdramBuffer& edram,
                        RenderPasses& render_passes);

  // Logs a failure.
  bool Initialize(const RenderTargetDescriptors& descriptors) {
    return host_depth_store_.Initialize(descriptors) && pipelines_.Initialize(descriptors);
  }

  void CompletedSubmissionUpdated() {
    vertex_pool_.Reclaim(services_.submissions.completed_submission());
  }
  void EndSubmission() { vertex_pool_.FlushWrites(); }

  // `transfers` goes with `targets`, of which any may be null and at most one is depth. Whatever
  // lacks a pass or a pipeline is skipped. The last target's pass is left open.
  void PerformTransfersAndResolveClears(std::span<RenderTarget* const> targets,
                                        std::span<const std::vector<Transfer>> transfers,
                                        const Clears* clears = nullptr);

 private:
  // What the draws of one call have bound, so that each group sends only what changed.
  struct Bindings {
    VkPipelineLayout layout = VK_NULL_HANDLE;
    // By set number.
    std::array<VkDescriptorSet, 2> sets{};
    // By push-constant word.
    std::array<std::optional<uint32_t>, 3> constants{};
  };
  struct TransferInvocation {
    Transfer transfer;
    TransferShaderKey shader;
  };
  // The target that is being drawn to, alone in its pass.
  struct Destination {
    VulkanRenderTarget& target;
    RenderPassKey render_pass_key;
    const PassTarget& pass;
    const Transfer::Rectangle* cutout;
  };

  void QueueEarlyBarriers(std::span<RenderTarget* const> targets,
                          std::span<const std::vector<Transfer>> transfers, bool is_clearing);
  void UseSources(const Transfer& transfer, const RenderTarget* destination);

  void DrawTransfers(const Destination& destination, std::span<const Transfer> transfers);
  void ListInvocations(const RenderTarget& destination, std::span<const Transfer> transfers,
                       bool with_stencil_bits);
  void AppendRectangles(const Destination& destination, const Transfer& transfer);
  VkViewport SetViewportAndScissor(const PassTarget& pass);
  // Invocations with the same shader and sources.
  void DrawGroup(const Destination& destination, std::span<const TransferInvocation> group,
                 const VkViewport& viewport);
  bool BindRectangleVertices(const VkViewport& viewport);
  void BindSources(RenderTargetKey destination, const TransferInvocation& invocation);
  // Sets from number 0 on; binds those from the first that changed.
  void BindSets(std::span<const VkDescriptorSet> sets);
  void PushConstant(TransferShaderKey shader, TransferUsedPushConstant constant, uint32_t value);
  void DrawRectangles(TransferShaderKey shader);

  void Clear(const Destination& destination, uint64_t value);
  VkClearRect ToHostPixels(const Transfer::Rectangle& rectangle) const;

  Services& services_;
  const RenderTargetConfig& config_;
  EdramBuffer& edram_;
  RenderPasses& render_passes_;

  HostDepthStore host_depth_store_;
  TransferPipelines pipelines_;
  ui::vulkan::VulkanUploadBufferPool vertex_pool_;

  // Kept between calls for their storage.
  std::vector<TransferInvocation> invocations_;
  std::vector<VkClearRect> rectangles_;
  Bindings bound_;
};

}  // namespace qor::graphics::vulkan
