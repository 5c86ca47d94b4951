#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "qor/graphics/guest/xenos.h"
#include "qor/graphics/vulkan/services/deferred_command_buffer.h"
#include "qor/graphics/vulkan/services/device.h"

namespace qor::graphics::vulkan {

// One side of a buffer barrier.
struct BufferUse {
  VkPipelineStageFlags stages = 0;
  VkAccessFlags access = 0;

  bool operator==(const BufferUse&) const = default;
};
inline constexpr BufferUse kTransferRead{VK_PIPELINE_STAGE_TRANSFER_BIT,
                                         VK_ACCESS_TRANSFER_READ_BIT};
inline constexpr BufferUse kTransferWrite{VK_PIPELINE_STAGE_TRANSFER_BIT,
                                          VK_ACCESS_TRANSFER_WRITE_BIT};
inline constexpr BufferUse kComputeWrite{VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT,
                                         VK_ACCESS_SHADER_WRITE_BIT};
inline constexpr BufferUse kIndexRead{VK_PIPELINE_STAGE_VERTEX_INPUT_BIT, VK_ACCESS_INDEX_READ_BIT};
inline constexpr BufferUse kHostRead{VK_PIPELINE_STAGE_HOST_BIT, VK_ACCESS_HOST_READ_BIT};

// What a render pass draws into. Attachments are in their optimal attachment layouts, and are
// loaded and stored.
struct PassTarget {
  // Null for dynamic rendering, which takes the views below in place of these two.
  VkRenderPass render_pass = VK_NULL_HANDLE;
  VkFramebuffer framebuffer = VK_NULL_HANDLE;
  uint32_t width = 0;
  uint32_t height = 0;
  // A view among the first `color_count` may be null.
  uint32_t color_count = 0;
  std::array<VkImageView, xenos::kMaxColorRenderTargets> colors{};
  VkImageView depth_stencil = VK_NULL_HANDLE;

  bool operator==(const PassTarget&) const = default;
};

// Collects barriers until somebody is about to use the resources, and keeps the render pass open
// until a barrier or another pass needs it ended. Call SubmitBarriers(true) before recording a copy
// or a dispatch.
class Barriers {
 public:
  explicit Barriers(DeferredCommandBuffer& commands) : commands_(commands) {}

  // False when `skip_if_equal` is set and the two uses are the same, so that nothing is queued.
  bool PushBufferMemoryBarrier(VkBuffer buffer, VkDeviceSize offset, VkDeviceSize size,
                               const BufferUse& before, const BufferUse& after,
                               bool skip_if_equal = true);
  bool PushImageMemoryBarrier(VkImage image, const VkImageSubresourceRange& range,
                              const ImageUse& before, const ImageUse& after,
                              bool skip_if_equal = true);
  // What is pushed from now on goes into a later pipeline barrier.
  void SplitPendingBarrier();
  // Records the pending barriers, outside any render pass, and tells whether there were any.
  bool SubmitBarriers(bool force_end_render_pass);

  // Does nothing when that pass is open and no barrier is pending.
  void SubmitBarriersAndEnterRenderTargetCacheRenderPass(const PassTarget& target);
  void EndRenderPass();

 private:
  // The barriers of one command, from these indexes up to those of the next group.
  struct BarrierGroup {
    VkPipelineStageFlags source_stages = 0;
    VkPipelineStageFlags destination_stages = 0;
    size_t first_buffer = 0;
    size_t first_image = 0;
  };

  template <typename Barrier>
  void Push(std::vector<Barrier>& pending, size_t first_open, const Barrier& barrier,
            VkPipelineStageFlags source_stages, VkPipelineStageFlags destination_stages);
  void RecordGroup(const BarrierGroup& group, const BarrierGroup& next);
  void BeginRenderPass(const PassTarget& target);
  void BeginRendering(const PassTarget& target);

  DeferredCommandBuffer& commands_;
  std::vector<VkBufferMemoryBarrier> buffers_;
  std::vector<VkImageMemoryBarrier> images_;
  std::vector<BarrierGroup> closed_groups_;
  BarrierGroup open_group_;
  std::optional<PassTarget> open_pass_;
};

}  // namespace qor::graphics::vulkan
