/*
 * Records and submits a pair of command buffers that share one pool and one fence. The order is
 * `Begin`, recording, `Submit`; the next `Begin` waits on the fence before it reuses the pool.
 * `in_flight_` tells whether a submission is still to be waited for.
 */
#include "qor/ui/vulkan/command_slot.h"

#include <algorithm>

namespace qor::ui::vulkan {

bool CommandSlot::Begin() {
  const DeviceFunctions& vk = device_.functions();
  // The Vulkan objects are made at first use. After a failure the buffers are still null, so the
  // next call tries again.
  if (!buffers_[0] && !CreateObjects()) return false;
  // The wait must come first: a pool may not be reset while the GPU executes its buffers. The pool
  // is created without the flag for resetting single buffers, so both are reset through it.
  if (!Wait() || vk.vkResetCommandPool(device_.device(), pool_.get(), 0) != VK_SUCCESS)
    return false;
  const VkCommandBufferBeginInfo info{.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO,
                                      .flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT};
  return std::ranges::all_of(buffers_, [&](VkCommandBuffer buffer) {
    return vk.vkBeginCommandBuffer(buffer, &info) == VK_SUCCESS;
  });
}

bool CommandSlot::Submit(VkSemaphore wait, VkSemaphore signal) {
  const DeviceFunctions& vk = device_.functions();
  for (VkCommandBuffer buffer : buffers_) {
    if (vk.vkEndCommandBuffer(buffer) != VK_SUCCESS) return false;
  }
  // Reset just before the submission, as `vkQueueSubmit` requires an unsignalled fence.
  if (vk.vkResetFences(device_.device(), 1, &fence_.get()) != VK_SUCCESS) return false;
  const VkPipelineStageFlags wait_stage = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
  // The buffers run in array order, setup commands first. A null semaphore gives a count of 0, and
  // Vulkan then ignores the pointer.
  const VkSubmitInfo info{
      .sType = VK_STRUCTURE_TYPE_SUBMIT_INFO,
      .waitSemaphoreCount = wait ? 1u : 0u,
      .pWaitSemaphores = &wait,
      .pWaitDstStageMask = &wait_stage,
      .commandBufferCount = static_cast<uint32_t>(buffers_.size()),
      .pCommandBuffers = buffers_.data(),
      .signalSemaphoreCount = signal ? 1u : 0u,
      .pSignalSemaphores = &signal,
  };
  const auto acquired = device_.AcquireQueue(device_.queue_family_graphics_compute(), 0);
  // Stays false if the submission fails. Otherwise `Wait` would block on a fence that nothing will
  // signal.
  in_flight_ = vk.vkQueueSubmit(acquired.queue, 1, &info, fence_.get()) == VK_SUCCESS;
  return in_flight_;
}

bool CommandSlot::Wait() {
  // Clears the flag whatever the wait returns, so a second call returns true at once.
  if (!std::exchange(in_flight_, false)) return true;
  return device_.functions().vkWaitForFences(device_.device(), 1, &fence_.get(), VK_TRUE,
                                             UINT64_MAX) == VK_SUCCESS;
}

bool CommandSlot::CreateObjects() {
  fence_ = Create(device_, VkFenceCreateInfo{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO});
  pool_ = Create(device_, VkCommandPoolCreateInfo{
                              .sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO,
                              .flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT,
                              .queueFamilyIndex = device_.queue_family_graphics_compute()});
  if (!fence_ || !pool_) return false;
  const VkCommandBufferAllocateInfo info{
      .sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO,
      .commandPool = pool_.get(),
      .commandBufferCount = static_cast<uint32_t>(buffers_.size()),
  };
  return device_.functions().vkAllocateCommandBuffers(device_.device(), &info, buffers_.data()) ==
         VK_SUCCESS;
}

}  // namespace qor::ui::vulkan
