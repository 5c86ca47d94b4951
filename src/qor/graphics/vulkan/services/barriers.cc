/*
 * Gathers buffer and image barriers and records them in as few commands as their order allows, and
 * keeps track of the pass that is open. Pushed barriers collect in an open group, which is closed
 * when a new one conflicts with it. Submitting ends the pass, records the groups in order and
 * empties the lists. Entering a pass submits first, so whatever a pass needs must be pushed before
 * it is entered.
 */
#include "qor/graphics/vulkan/services/barriers.h"

#include <limits>
#include <tuple>

namespace qor::graphics::vulkan {
namespace {

// The largest count, which is what VK_WHOLE_SIZE and VK_REMAINING_* are, reaches to the end.
template <typename T>
bool RangesOverlap(T start_a, T count_a, T start_b, T count_b) {
  // The limit is tested before the sum, which would wrap for a range that reaches to the end.
  // Ranges that only touch don't overlap: one of 256 from 0 ends before one that starts at 256.
  const auto ends_before = [](T start, T count, T other_start) {
    return count != std::numeric_limits<T>::max() && start + count <= other_start;
  };
  return !ends_before(start_a, count_a, start_b) && !ends_before(start_b, count_b, start_a);
}

bool Overlap(const VkBufferMemoryBarrier& a, const VkBufferMemoryBarrier& b) {
  return a.buffer == b.buffer && RangesOverlap(a.offset, a.size, b.offset, b.size);
}

// Aspects, mip levels and layers must all intersect. Barriers for mip 0 and mip 1 of one image can
// therefore share a group.
bool Overlap(const VkImageMemoryBarrier& a, const VkImageMemoryBarrier& b) {
  const VkImageSubresourceRange& x = a.subresourceRange;
  const VkImageSubresourceRange& y = b.subresourceRange;
  return a.image == b.image && (x.aspectMask & y.aspectMask) &&
         RangesOverlap(x.baseMipLevel, x.levelCount, y.baseMipLevel, y.levelCount) &&
         RangesOverlap(x.baseArrayLayer, x.layerCount, y.baseArrayLayer, y.layerCount);
}

// What makes two barriers on one resource the same.
auto Identity(const VkBufferMemoryBarrier& barrier) {
  // The buffer itself is missing because only overlapping barriers are compared, and those already
  // have the same one. Stages are missing too, as they belong to the group. The tuple holds
  // references, so it must not outlive the barrier.
  return std::tie(barrier.offset, barrier.size, barrier.srcAccessMask, barrier.dstAccessMask);
}

// Layouts count here, since two different transitions of one range can't be merged.
auto Identity(const VkImageMemoryBarrier& barrier) {
  const VkImageSubresourceRange& range = barrier.subresourceRange;
  return std::tie(range.aspectMask, range.baseMipLevel, range.levelCount, range.baseArrayLayer,
                  range.layerCount, barrier.srcAccessMask, barrier.dstAccessMask, barrier.oldLayout,
                  barrier.newLayout);
}

// Loads and stores, so that a pass can be ended for barriers and entered again without losing what
// was drawn.
VkRenderingAttachmentInfo Attachment(VkImageView view, VkImageLayout layout) {
  return {.sType = VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO,
          .imageView = view,
          .imageLayout = layout,
          .loadOp = VK_ATTACHMENT_LOAD_OP_LOAD,
          .storeOp = VK_ATTACHMENT_STORE_OP_STORE};
}

}  // namespace

// The barriers of one command are not ordered among themselves, so a group never holds two that
// overlap. One in a closed group comes before this one in any case.
template <typename Barrier>
void Barriers::Push(std::vector<Barrier>& pending, size_t first_open, const Barrier& barrier,
                    VkPipelineStageFlags source_stages, VkPipelineStageFlags destination_stages) {
  // Looks only at the open group, as closed ones become earlier commands.
  const auto other = std::find_if(pending.begin() + first_open, pending.end(),
                                  [&](const Barrier& old) { return Overlap(old, barrier); });
  // Three outcomes: a barrier without overlap joins the group, an identical one adds nothing but
  // its stages, and a different one on the same range starts a new group. A write-to-read barrier
  // followed by a read-to-write one on the same bytes thus becomes two commands.
  if (other == pending.end()) {
    pending.push_back(barrier);
  } else if (Identity(*other) != Identity(barrier)) {
    SplitPendingBarrier();
    pending.push_back(barrier);
  }
  // Has to follow the split, or the stages would go to the group that was just closed.
  open_group_.source_stages |= source_stages;
  open_group_.destination_stages |= destination_stages;
}

// The result tells whether a barrier is needed, and is true even if an identical one was already
// pending.
bool Barriers::PushBufferMemoryBarrier(VkBuffer buffer, VkDeviceSize offset, VkDeviceSize size,
                                       const BufferUse& before, const BufferUse& after,
                                       bool skip_if_equal) {
  // Equal uses aren't always harmless: two writes of the same kind still need a barrier between
  // them. That is why the caller decides.
  if (skip_if_equal && before == after) return false;
  const VkBufferMemoryBarrier barrier{.sType = VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER,
                                      .srcAccessMask = before.access,
                                      .dstAccessMask = after.access,
                                      .srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED,
                                      .dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED,
                                      .buffer = buffer,
                                      .offset = offset,
                                      .size = size};
  Push(buffers_, open_group_.first_buffer, barrier, before.stages, after.stages);
  return true;
}

bool Barriers::PushImageMemoryBarrier(VkImage image, const VkImageSubresourceRange& range,
                                      const ImageUse& before, const ImageUse& after,
                                      bool skip_if_equal) {
  if (skip_if_equal && before.stages == after.stages && before.access == after.access &&
      before.layout == after.layout) {
    return false;
  }
  const VkImageMemoryBarrier barrier{.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER,
                                     .srcAccessMask = before.access,
                                     .dstAccessMask = after.access,
                                     .oldLayout = before.layout,
                                     .newLayout = after.layout,
                                     .srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED,
                                     .dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED,
                                     .image = image,
                                     .subresourceRange = range};
  Push(images_, open_group_.first_image, barrier, before.stages, after.stages);
  return true;
}

// A group stores only where its barriers start, and ends where the next one starts. Closing an
// empty group would record a barrier command with nothing in it.
void Barriers::SplitPendingBarrier() {
  if (open_group_.first_buffer == buffers_.size() && open_group_.first_image == images_.size()) {
    return;
  }
  closed_groups_.push_back(open_group_);
  open_group_ = {.first_buffer = buffers_.size(), .first_image = images_.size()};
}

// Returns whether anything was recorded. Pending barriers end the pass in any case, so the flag
// matters only when there are none.
bool Barriers::SubmitBarriers(bool force_end_render_pass) {
  SplitPendingBarrier();
  if (closed_groups_.empty()) {
    if (force_end_render_pass) EndRenderPass();
    return false;
  }
  // These barriers have to be recorded outside a pass.
  EndRenderPass();
  // After the split the open group is empty and starts at the end of both lists, so it marks the
  // end of the last closed one. With closed groups that start at images 0 and 2 and an open one at
  // 3, the counts are 2 and 1.
  for (size_t i = 0; i < closed_groups_.size(); ++i) {
    RecordGroup(closed_groups_[i],
                i + 1 < closed_groups_.size() ? closed_groups_[i + 1] : open_group_);
  }
  buffers_.clear();
  images_.clear();
  closed_groups_.clear();
  // Its start indices would otherwise point past the emptied lists.
  open_group_ = {};
  return true;
}

void Barriers::RecordGroup(const BarrierGroup& group, const BarrierGroup& next) {
  constexpr VkPipelineStageFlags kTop = VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT;
  constexpr VkPipelineStageFlags kBottom = VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT;
  // A stage mask must not be zero here. As a source, the top of the pipe waits for nothing, and as
  // a destination, the bottom holds nothing up.
  commands_.CmdVkPipelineBarrier(
      group.source_stages ? group.source_stages : kTop,
      group.destination_stages ? group.destination_stages : kBottom, 0, 0, nullptr,
      next.first_buffer - group.first_buffer, buffers_.data() + group.first_buffer,
      next.first_image - group.first_image, images_.data() + group.first_image);
}

void Barriers::SubmitBarriersAndEnterRenderTargetCacheRenderPass(const PassTarget& target) {
  SubmitBarriers(/*force_end_render_pass=*/false);
  // If barriers were recorded, the pass has been ended and nothing compares equal, so the same
  // target is entered anew. Otherwise its draws go on in the open pass.
  if (open_pass_ == target) return;
  EndRenderPass();
  if (target.render_pass) {
    BeginRenderPass(target);
  } else {
    BeginRendering(target);
  }
  // A copy, as EndRenderPass needs to know later which of the two ways the pass was begun.
  open_pass_ = target;
}

// Passes no clear values, so the render pass must not use the clear load operation.
void Barriers::BeginRenderPass(const PassTarget& target) {
  const VkRenderPassBeginInfo info{.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO,
                                   .renderPass = target.render_pass,
                                   .framebuffer = target.framebuffer,
                                   .renderArea = {{0, 0}, {target.width, target.height}}};
  commands_.CmdVkBeginRenderPass(&info, VK_SUBPASS_CONTENTS_INLINE);
}

void Barriers::BeginRendering(const PassTarget& target) {
  // Stands for a render pass's dependencies: nothing else orders two passes over one attachment.
  constexpr VkPipelineStageFlags kStages = VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT |
                                           VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT |
                                           VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
  constexpr VkAccessFlags kWrites =
      VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
  constexpr VkMemoryBarrier kOrder{
      VK_STRUCTURE_TYPE_MEMORY_BARRIER, nullptr, kWrites,
      kWrites | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_READ_BIT};
  // Without attachments there are no accesses to put in order.
  if (target.color_count != 0 || target.depth_stencil) {
    commands_.CmdVkPipelineBarrier(kStages, kStages, VK_DEPENDENCY_BY_REGION_BIT, 1, &kOrder, 0,
                                   nullptr, 0, nullptr);
  }

  std::array<VkRenderingAttachmentInfo, xenos::kMaxColorRenderTargets> colors;
  for (uint32_t i = 0; i < target.color_count; ++i) {
    colors[i] = Attachment(target.colors[i], VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
  }
  const VkRenderingAttachmentInfo depth_stencil =
      Attachment(target.depth_stencil, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL);
  // Depth and stencil share one view. A null pointer, not a null view, tells Vulkan that there is
  // neither.
  const VkRenderingAttachmentInfo* depth = target.depth_stencil ? &depth_stencil : nullptr;
  const VkRenderingInfo info{.sType = VK_STRUCTURE_TYPE_RENDERING_INFO,
                             .renderArea = {{0, 0}, {target.width, target.height}},
                             .layerCount = 1,
                             .colorAttachmentCount = target.color_count,
                             .pColorAttachments = colors.data(),
                             .pDepthAttachment = depth,
                             .pStencilAttachment = depth};
  commands_.CmdVkBeginRendering(&info);
}

// Does nothing if no pass is open, so callers needn't check.
void Barriers::EndRenderPass() {
  if (!open_pass_) return;
  if (open_pass_->render_pass) {
    commands_.CmdVkEndRenderPass();
  } else {
    commands_.CmdVkEndRendering();
  }
  open_pass_.reset();
}

}  // namespace qor::graphics::vulkan
