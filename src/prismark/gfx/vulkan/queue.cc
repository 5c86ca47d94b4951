/*
 * Sends command buffers to the GPU in numbered batches and reuses what a batch held once its fence
 * has signaled. `Begin` hands out a buffer, `RecordSetup` fills a second one on the side, and
 * `Submit` sends both under the number `next()`. `Poll` and `Wait` retire batches from the oldest
 * on, which moves `completed()` forward, and then destroy the objects dropped up to that number.
 * After a device loss nothing more is submitted, yet batches still retire, so that callers who
 * wait are not stuck.
 */
#include "prismark/gfx/vulkan/queue.h"

#include <vk_mem_alloc.h>

#include "prismark/gfx/vulkan/backend.h"
#include "qor/logging/log.h"

namespace prismark::gfx {
namespace {

// Nothing can be recorded or waited for without these few small objects.
void Require(bool created) {
  if (!created) qor::FatalError("[prismark] gfx: out of memory for command buffers");
}

}  // namespace

Queue::Queue(Backend& backend) : backend_(backend) {
  vkGetDeviceQueue(backend.device(), backend.queue_family(), 0, &handle_);
}

Queue::~Queue() {
  Retire(UINT64_MAX);
  // The largest number also covers objects dropped after the last submission, which carry a number
  // that was never submitted.
  CollectGarbage(UINT64_MAX);
  if (setup_.pool) free_commands_.push_back(setup_);
  const VkDevice device = backend_.device();
  for (const Commands& commands : free_commands_) {
    vkDestroyCommandPool(device, commands.pool, nullptr);
  }
  for (VkFence fence : free_fences_) vkDestroyFence(device, fence, nullptr);
}

uint64_t Queue::Poll() {
  // Submissions count from 1, so 0 waits for none and just looks at the fences.
  Wait(0);
  return completed();
}

void Queue::Wait(uint64_t submission) {
  {
    const std::lock_guard lock(mutex_);
    Retire(submission);
  }
  // Outside the block, so that objects are not destroyed while `mutex_` is held.
  CollectGarbage(completed());
}

void Queue::WaitIdle() {
  {
    const std::lock_guard lock(mutex_);
    vkQueueWaitIdle(handle_);
  }
  Wait(next() - 1);
}

Queue::Commands Queue::Begin() {
  const std::lock_guard lock(mutex_);
  return BeginLocked();
}

Queue::Commands Queue::BeginLocked() {
  const VkDevice device = backend_.device();
  Commands commands;
  // Each buffer has a pool of its own, so that the pool can be reset when its batch retires,
  // whatever else is being recorded.
  if (free_commands_.empty()) {
    const VkCommandPoolCreateInfo pool{
        .sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO,
        .flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT,
        .queueFamilyIndex = backend_.queue_family(),
    };
    Require(backend_.Created(vkCreateCommandPool(device, &pool, nullptr, &commands.pool),
                             "command pool"));
    const VkCommandBufferAllocateInfo buffer{
        .sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO,
        .commandPool = commands.pool,
        .commandBufferCount = 1,
    };
    Require(backend_.Created(vkAllocateCommandBuffers(device, &buffer, &commands.buffer),
                             "command buffer"));
    // The vector is empty here, but needs room for all buffers made so far when they come back in
    // `Retire`.
    free_commands_.reserve(++commands_made_);
  } else {
    commands = free_commands_.back();
    free_commands_.pop_back();
  }
  const VkCommandBufferBeginInfo begin{
      .sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO,
      .flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT,
  };
  Require(backend_.Check(vkBeginCommandBuffer(commands.buffer, &begin), "command buffer"));
  return commands;
}

VkFence Queue::TakeFence() {
  VkFence fence = VK_NULL_HANDLE;
  if (free_fences_.empty()) {
    const VkFenceCreateInfo info{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    Require(backend_.Created(vkCreateFence(backend_.device(), &info, nullptr, &fence), "fence"));
    free_fences_.reserve(++fences_made_);
  } else {
    fence = free_fences_.back();
    free_fences_.pop_back();
  }
  return fence;
}

void Queue::RecordSetup(const std::function<void(VkCommandBuffer)>& record) {
  const std::lock_guard lock(mutex_);
  if (!setup_.buffer) setup_ = BeginLocked();
  // Runs with `mutex_` held, so `record` must not call `Begin`, `Submit`, `Wait` or `RecordSetup`.
  // `DestroyLater` takes the other mutex and may be called.
  record(setup_.buffer);
}

void Queue::Submit(Commands commands, VkSemaphore wait, VkSemaphore signal) {
  const std::lock_guard lock(mutex_);
  const InFlight batch{next(), TakeFence(), std::exchange(setup_, {}), commands};
  std::array<VkCommandBuffer, 2> buffers;
  uint32_t count = 0;
  // Setup goes first, since the main commands may use what it fills.
  for (VkCommandBuffer buffer : {batch.setup.buffer, batch.main.buffer}) {
    if (!buffer) continue;
    NoteLost(vkEndCommandBuffer(buffer));
    buffers[count++] = buffer;
  }
  const VkPipelineStageFlags wait_stage = VK_PIPELINE_STAGE_ALL_COMMANDS_BIT;
  const VkSubmitInfo info{
      .sType = VK_STRUCTURE_TYPE_SUBMIT_INFO,
      .waitSemaphoreCount = wait ? 1u : 0u,
      .pWaitSemaphores = &wait,
      .pWaitDstStageMask = &wait_stage,
      .commandBufferCount = count,
      .pCommandBuffers = buffers.data(),
      .signalSemaphoreCount = signal ? 1u : 0u,
      .pSignalSemaphores = &signal,
  };
  if (lost_after_ == UINT64_MAX) NoteLost(vkQueueSubmit(handle_, 1, &info, batch.fence));
  // A batch that was not sent because of a loss is queued too, so that `Retire` takes back its
  // buffers and fence.
  in_flight_.PushBack(batch);
  next_.fetch_add(1, std::memory_order_release);
}

VkResult Queue::Present(const VkPresentInfoKHR& info) {
  // Vulkan wants access to a queue serialized, presenting included, hence the same mutex as in
  // `Submit`.
  const std::lock_guard lock(mutex_);
  return lost_after_ == UINT64_MAX ? vkQueuePresentKHR(handle_, &info) : VK_ERROR_DEVICE_LOST;
}

void Queue::NoteLost(VkResult result) {
  if (result == VK_SUCCESS || lost_after_ != UINT64_MAX) return;
  // Freezes `finished()`: with 7 completed at the loss, it stays 7 while `completed()` goes on to
  // 8 and 9.
  lost_after_ = completed();
  backend_.Check(result, "the device is lost");
  vkQueueWaitIdle(handle_);
}

// Goes from the oldest batch on and stops at the first that is not ready. With 4 to 7 in flight
// and `wait_for` 5, it blocks on 4 and 5 and merely polls 6 and 7. After a loss the fences are no
// longer asked and all batches are recycled.
void Queue::Retire(uint64_t wait_for) {
  const VkDevice device = backend_.device();
  for (; !in_flight_.empty(); in_flight_.PopFront()) {
    const InFlight& batch = in_flight_.front();
    if (lost_after_ == UINT64_MAX) {
      const VkResult result = batch.submission <= wait_for
                                  ? vkWaitForFences(device, 1, &batch.fence, VK_TRUE, UINT64_MAX)
                                  : vkGetFenceStatus(device, batch.fence);
      if (result == VK_NOT_READY) return;
      NoteLost(result);
    }
    vkResetFences(device, 1, &batch.fence);
    free_fences_.push_back(batch.fence);
    for (const Commands& commands : {batch.setup, batch.main}) {
      if (!commands.pool) continue;
      vkResetCommandPool(device, commands.pool, 0);
      free_commands_.push_back(commands);
    }
    completed_.store(batch.submission, std::memory_order_release);
  }
}

void Queue::DestroyLater(VkObjectType type, void* handle, VmaAllocation allocation) {
  if (!handle) return;
  const std::lock_guard lock(garbage_mutex_);
  // The commands being recorded may still use the object, so it waits for their submission. Taking
  // the number under the lock keeps the queue sorted, which lets `CollectGarbage` stop at the
  // first newer entry.
  garbage_.PushBack({next(), type, handle, allocation});
}

void Queue::CollectGarbage(uint64_t up_to) {
  const std::lock_guard lock(garbage_mutex_);
  for (; !garbage_.empty() && garbage_.front().submission <= up_to; garbage_.PopFront()) {
    Destroy(garbage_.front());
  }
}

void Queue::Destroy(const Garbage& garbage) {
  const VkDevice device = backend_.device();
  void* const handle = garbage.handle;
  switch (garbage.type) {
    case VK_OBJECT_TYPE_BUFFER:
      return vmaDestroyBuffer(backend_.allocator(), static_cast<VkBuffer>(handle),
                              garbage.allocation);
    case VK_OBJECT_TYPE_IMAGE:
      return vmaDestroyImage(backend_.allocator(), static_cast<VkImage>(handle),
                             garbage.allocation);
    case VK_OBJECT_TYPE_IMAGE_VIEW:
      return vkDestroyImageView(device, static_cast<VkImageView>(handle), nullptr);
    case VK_OBJECT_TYPE_PIPELINE:
      return vkDestroyPipeline(device, static_cast<VkPipeline>(handle), nullptr);
    default:
      backend_.Refuse("deferred release", "an object of an unknown type");
  }
}

}  // namespace prismark::gfx
