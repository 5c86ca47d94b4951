#pragma once

#include <vulkan/vulkan_core.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "qor/ui/vulkan/functions.h"

namespace qor::graphics::vulkan {

// The Vulkan commands of one submission, kept in host memory until it is sent. Each CmdVk operation
// takes the arguments of the Vulkan command of that name and copies whatever they point to, except
// `pNext` chains, which must be null. The storage is kept from one submission to the next.
//
// A record is a header word, the command's kind in its low half and the length of the rest in words
// in its high half, then the command's arguments and arrays, each starting on a word of its own.
class DeferredCommandBuffer {
 public:
  enum class Command : uint32_t {
    kVkBeginRenderPass,
    kVkBeginQuery,
    kVkBindDescriptorSets,
    kVkBindIndexBuffer,
    kVkBindPipeline,
    kVkBindVertexBuffers,
    kVkClearAttachments,
    kVkClearColorImage,
    kVkCopyBuffer,
    kVkCopyBufferToImage,
    kVkCopyQueryPoolResults,
    kVkDispatch,
    kVkDraw,
    kVkDrawIndexed,
    kVkEndQuery,
    kVkEndRenderPass,
    kVkBeginRendering,
    kVkEndRendering,
    kVkPipelineBarrier,
    kVkPushConstants,
    kVkResetQueryPool,
    kVkSetBlendConstants,
    kVkSetDepthBias,
    kVkSetScissor,
    kVkSetStencilCompareMask,
    kVkSetStencilReference,
    kVkSetStencilWriteMask,
    kVkSetViewport,
  };

  explicit DeferredCommandBuffer(size_t initial_size_bytes = size_t{1} << 20);

  void Reset() { stream_.clear(); }
  // Replays the commands into a command buffer that has been begun, and keeps them. A record of an
  // unknown kind is passed over.
  void Execute(const ui::vulkan::DeviceFunctions& vk, VkCommandBuffer command_buffer) const;

  void CmdVkBeginRenderPass(const VkRenderPassBeginInfo* info, VkSubpassContents contents);
  void CmdVkBeginQuery(VkQueryPool pool, uint32_t query, VkQueryControlFlags flags);
  void CmdVkBindDescriptorSets(VkPipelineBindPoint bind_point, VkPipelineLayout layout,
                               uint32_t first_set, uint32_t set_count, const VkDescriptorSet* sets,
                               uint32_t dynamic_offset_count = 0,
                               const uint32_t* dynamic_offsets = nullptr);
  void CmdVkBindIndexBuffer(VkBuffer buffer, VkDeviceSize offset, VkIndexType type);
  void CmdVkBindPipeline(VkPipelineBindPoint bind_point, VkPipeline pipeline);
  void CmdVkBindVertexBuffers(uint32_t first_binding, uint32_t count, const VkBuffer* buffers,
                              const VkDeviceSize* offsets);
  void CmdVkClearAttachments(uint32_t attachment_count, const VkClearAttachment* attachments,
                             uint32_t rect_count, const VkClearRect* rects);
  void CmdVkClearColorImage(VkImage image, VkImageLayout layout, const VkClearColorValue* color,
                            uint32_t range_count, const VkImageSubresourceRange* ranges);
  void CmdVkCopyBuffer(VkBuffer source, VkBuffer destination, uint32_t region_count,
                       const VkBufferCopy* regions);
  void CmdVkCopyBufferToImage(VkBuffer buffer, VkImage image, VkImageLayout layout,
                              uint32_t region_count, const VkBufferImageCopy* regions);
  void CmdVkCopyQueryPoolResults(VkQueryPool pool, uint32_t first_query, uint32_t query_count,
                                 VkBuffer destination, VkDeviceSize offset, VkDeviceSize stride,
                                 VkQueryResultFlags flags);
  void CmdVkDispatch(uint32_t groups_x, uint32_t groups_y, uint32_t groups_z);
  void CmdVkDraw(uint32_t vertex_count, uint32_t instance_count, uint32_t first_vertex,
                 uint32_t first_instance);
  void CmdVkDrawIndexed(uint32_t index_count, uint32_t instance_count, uint32_t first_index,
                        int32_t vertex_offset, uint32_t first_instance);
  void CmdVkEndQuery(VkQueryPool pool, uint32_t query);
  void CmdVkEndRenderPass();
  void CmdVkBeginRendering(const VkRenderingInfo* info);
  void CmdVkEndRendering();
  void CmdVkPipelineBarrier(VkPipelineStageFlags source_stages,
                            VkPipelineStageFlags destination_stages, VkDependencyFlags flags,
                            uint32_t memory_count, const VkMemoryBarrier* memory_barriers,
                            uint32_t buffer_count, const VkBufferMemoryBarrier* buffer_barriers,
                            uint32_t image_count, const VkImageMemoryBarrier* image_barriers);
  void CmdVkPushConstants(VkPipelineLayout layout, VkShaderStageFlags stages, uint32_t offset,
                          uint32_t size, const void* values);
  void CmdVkResetQueryPool(VkQueryPool pool, uint32_t first_query, uint32_t query_count);
  void CmdVkSetBlendConstants(const float constants[4]);
  void CmdVkSetDepthBias(float constant_factor, float clamp, float slope_factor);
  void CmdVkSetScissor(uint32_t first, uint32_t count, const VkRect2D* scissors);
  void CmdVkSetStencilCompareMask(VkStencilFaceFlags faces, uint32_t mask);
  void CmdVkSetStencilReference(VkStencilFaceFlags faces, uint32_t reference);
  void CmdVkSetStencilWriteMask(VkStencilFaceFlags faces, uint32_t mask);
  void CmdVkSetViewport(uint32_t first, uint32_t count, const VkViewport* viewports);

 private:
  // Appends a command's header and fixed arguments, then its arrays. The kind is the arguments'.
  template <typename Arguments, typename... Elements>
  void WriteCommand(const Arguments& arguments, std::span<const Elements>... arrays);

  std::vector<uint64_t> stream_;
};

}  // namespace qor::graphics::vulkan
