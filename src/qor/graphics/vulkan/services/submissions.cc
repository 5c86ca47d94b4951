/*
 * Turns the recorded command stream into numbered queue submissions and holds the guest to
 * kMaxFramesInFlight frames. BeginSubmission opens a submission, and EndSubmission plays the
 * stream into the slot at the back of free_slots_, sends it and moves the slot to in_flight_.
 * CheckSubmissionFenceAndDeviceLoss brings slots back once their fences have signalled and raises
 * completed_. Numbers go up by one per successful send, so in_flight_[0] is submission completed_
 * + 1, and fences can be found by counting from there.
 */
#include "qor/graphics/vulkan/services/submissions.h"

#include <algorithm>
#include <iterator>

#include "qor/graphics/vulkan/services/messages.h"
#include "qor/logging/log.h"

namespace qor::graphics::vulkan {

Submissions::Submissions(const VulkanDevice& device, DeferredCommandBuffer& commands,
                         Barriers& barriers)
    : device_(device), commands_(commands), barriers_(barriers) {}

void Submissions::Notify(void (Observer::*event)()) {
  for (Observer* observer : observers_) (observer->*event)();
}

void Submissions::LoseDevice() {
  if (!std::exchange(device_lost_, true)) Notify(&Observer::OnDeviceLost);
}

bool Submissions::BeginSubmission(bool is_guest_command) {
  if (device_lost_) return false;
  // A submission opened by something other than a guest command has no frame yet, so the first
  // guest command still has to wait for a frame slot although the submission is open.
  const bool opens_frame = is_guest_command && !frame_open_;
  if (submission_open_ && !opens_frame) return true;

  if (!opens_frame) {
    CheckSubmissionFenceAndDeviceLoss(0);
  } else if (!AwaitFrameSlot()) {
    return false;
  }
  if (device_lost_) return false;

  if (!submission_open_) {
    submission_open_ = true;
    // Emptied before the observers are told, so that what they record on opening stays in the new
    // stream.
    commands_.Reset();
    Notify(&Observer::OnSubmissionOpened);
  }
  if (opens_frame) {
    frame_open_ = true;
    Notify(&Observer::OnFrameOpened);
  }
  return true;
}

bool Submissions::AwaitFrameSlot() {
  // The entry of the current frame still holds the value of the frame three before it, as
  // CloseFrame has not yet overwritten it: frame 5 reads index 2, written by frame 2. Frames 1 to
  // 3 read 0, which only polls.
  const auto last_submission_of = [&](uint64_t frame) {
    return closed_frame_submissions_[frame % kMaxFramesInFlight];
  };
  const FrameTimes::Time start = FrameTimes::Clock::now();
  CheckSubmissionFenceAndDeviceLoss(last_submission_of(current_frame_));
  frame_times_.NoteFrame(start, FrameTimes::Clock::now());
  if (completed_ < last_submission_of(current_frame_)) return false;

  // The maximum keeps the unsigned subtraction from wrapping in frames 1 and 2. In frame 7 this
  // starts at 4, whose last submission was just awaited, and the loop then tries 5 and 6.
  completed_frame_ = std::max<uint64_t>(current_frame_, kMaxFramesInFlight) - kMaxFramesInFlight;
  while (completed_frame_ + 1 < current_frame_ &&
         last_submission_of(completed_frame_ + 1) <= completed_) {
    ++completed_frame_;
  }
  return true;
}

bool Submissions::EndSubmission(bool is_swap) {
  if (device_lost_) return false;
  if (submission_open_ && !PrepareSlot()) return false;
  const bool closes_frame = is_swap && frame_open_;
  if (closes_frame) Notify(&Observer::OnFrameClosing);
  if (submission_open_) {
    barriers_.EndRenderPass();
    Notify(&Observer::OnSubmissionEnding);
    if (!SubmitSparseBinds()) return false;
    // Comes after OnSubmissionEnding, so that barriers pushed by the observers are in the stream
    // before it is executed.
    barriers_.SubmitBarriers(/*force_end_render_pass=*/true);
    if (!RecordCommandBuffer(free_slots_.back()) || !Send()) return false;
  }
  if (closes_frame) CloseFrame();
  return true;
}

void Submissions::CloseFrame() {
  frame_open_ = false;
  // Send has already raised the number, so one less is the submission just sent, or the last one
  // sent earlier if none was open.
  closed_frame_submissions_[current_frame_++ % kMaxFramesInFlight] = current_submission() - 1;
  Notify(&Observer::OnFrameClosed);
}

bool Submissions::PrepareSlot() {
  if (!free_slots_.empty()) return true;
  Slot slot;
  slot.fence = Create(device_, VkFenceCreateInfo{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO});
  if (!slot.fence) return Fail("Failed to create a Vulkan fence");
  slot.pool = Create(device_, VkCommandPoolCreateInfo{
                                  .sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO,
                                  .flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT,
                                  .queueFamilyIndex = device_.queue_family_graphics_compute()});
  if (!slot.pool) return Fail("Failed to create a Vulkan command pool");
  const VkCommandBufferAllocateInfo info{.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO,
                                         .commandPool = slot.pool.get(),
                                         .level = VK_COMMAND_BUFFER_LEVEL_PRIMARY,
                                         .commandBufferCount = 1};
  if (device_.functions().vkAllocateCommandBuffers(device_.device(), &info, &slot.command_buffer) !=
      VK_SUCCESS) {
    return Fail("Failed to allocate a Vulkan command buffer");
  }
  free_slots_.push_back(std::move(slot));
  return true;
}

void Submissions::SparseBindBuffer(VkBuffer buffer, std::span<const VkSparseMemoryBind> binds,
                                   VkPipelineStageFlags wait_stages) {
  if (binds.empty()) return;
  sparse_binds_.push_back({buffer, {binds.begin(), binds.end()}});
  sparse_wait_stages_ |= wait_stages;
}

bool Submissions::SubmitSparseBinds() {
  if (sparse_binds_.empty()) return true;
  if (free_semaphores_.empty()) {
    Unique<VkSemaphore> semaphore =
        Create(device_, VkSemaphoreCreateInfo{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO});
    if (!semaphore) return Fail("Failed to create a Vulkan semaphore");
    free_semaphores_.push_back(std::move(semaphore));
  }
  // These entries point into sparse_binds_, which therefore must not change until the queue call
  // has returned.
  std::vector<VkSparseBufferMemoryBindInfo> buffers;
  for (const auto& [buffer, binds] : sparse_binds_) {
    buffers.push_back({buffer, static_cast<uint32_t>(binds.size()), binds.data()});
  }
  const VkBindSparseInfo info{.sType = VK_STRUCTURE_TYPE_BIND_SPARSE_INFO,
                              .bufferBindCount = static_cast<uint32_t>(buffers.size()),
                              .pBufferBinds = buffers.data(),
                              .signalSemaphoreCount = 1,
                              .pSignalSemaphores = &free_semaphores_.back().get()};
  if (device_.functions().vkQueueBindSparse(
          device_.AcquireQueue(device_.queue_family_sparse_binding(), 0).queue, 1, &info,
          VK_NULL_HANDLE) != VK_SUCCESS) {
    return Fail("Failed to submit Vulkan sparse binds");
  }
  // Only a successful bind moves the semaphore and clears the list. If recording or sending then
  // fails, the next EndSubmission does not bind again but still waits for this semaphore.
  wait_semaphores_.push_back(std::move(free_semaphores_.back()));
  free_semaphores_.pop_back();
  sparse_binds_.clear();
  return true;
}

bool Submissions::RecordCommandBuffer(const Slot& slot) {
  const ui::vulkan::DeviceFunctions& vk = device_.functions();
  // The pool was made without the flag for resetting single buffers, so the whole pool is reset.
  // Its slot is free, so the GPU is done with it.
  if (vk.vkResetCommandPool(device_.device(), slot.pool.get(), 0) != VK_SUCCESS) {
    return Fail("Failed to reset a Vulkan command pool");
  }
  const VkCommandBufferBeginInfo info{.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO,
                                      .flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT};
  if (vk.vkBeginCommandBuffer(slot.command_buffer, &info) != VK_SUCCESS) {
    return Fail("Failed to begin a Vulkan command buffer");
  }
  commands_.Execute(vk, slot.command_buffer);
  return vk.vkEndCommandBuffer(slot.command_buffer) == VK_SUCCESS ||
         Fail("Failed to end a Vulkan command buffer");
}

bool Submissions::Send() {
  const ui::vulkan::DeviceFunctions& vk = device_.functions();
  Slot& slot = free_slots_.back();
  // A reused slot's fence is still signalled from its last submission, and Vulkan wants it
  // unsignalled at the submit.
  if (vk.vkResetFences(device_.device(), 1, &slot.fence.get()) != VK_SUCCESS) {
    return Fail("Failed to reset a Vulkan submission fence");
  }
  std::vector<VkSemaphore> semaphores;
  for (const Unique<VkSemaphore>& semaphore : wait_semaphores_) {
    semaphores.push_back(semaphore.get());
  }
  const std::vector<VkPipelineStageFlags> stages(semaphores.size(), sparse_wait_stages_);
  const VkSubmitInfo info{.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO,
                          .waitSemaphoreCount = static_cast<uint32_t>(semaphores.size()),
                          .pWaitSemaphores = semaphores.data(),
                          .pWaitDstStageMask = stages.data(),
                          .commandBufferCount = 1,
                          .pCommandBuffers = &slot.command_buffer};
  const VkResult result =
      vk.vkQueueSubmit(device_.AcquireQueue(device_.queue_family_graphics_compute(), 0).queue, 1,
                       &info, slot.fence.get());
  if (result != VK_SUCCESS) {
    QOR_GPU_LOG_ERROR("Failed to submit a Vulkan command buffer");
    if (result == VK_ERROR_DEVICE_LOST) LoseDevice();
    return false;
  }
  // The slot keeps the semaphores until its fence signals, as they cannot be reused while the wait
  // is pending. `slot` refers to the back of free_slots_, hence the move before the pop.
  slot.semaphores = std::exchange(wait_semaphores_, {});
  sparse_wait_stages_ = 0;
  in_flight_.push_back(std::move(slot));
  free_slots_.pop_back();
  submission_open_ = false;
  ++current_;
  return true;
}

void Submissions::CheckSubmissionFenceAndDeviceLoss(uint64_t await_submission) {
  // If 8 is open, sending it raises the number to 9 and 8 is awaited. If sending fails, the clamp
  // leaves only what was really sent, so the wait does not count on an unsent submission.
  if (await_submission >= current_submission()) {
    EndSubmission(/*is_swap=*/false);
    await_submission = current_submission() - 1;
  }
  if (device_lost_) return;
  // With 4 completed, awaiting 6 asks for two fences; awaiting 3 asks for none, as the maximum
  // prevents wrapping.
  const size_t signalled =
      CountSignalledFences(std::max(await_submission, completed_) - completed_);
  if (signalled != 0 && !device_lost_) ReleaseCompleted(signalled);
}

// Blocks on the first `count_to_await` fences and only polls the later ones, to pick up those that
// are done as well. It stops at the first unfinished one, since ReleaseCompleted takes slots from
// the front.
size_t Submissions::CountSignalledFences(size_t count_to_await) {
  size_t count = 0;
  for (; count < in_flight_.size(); ++count) {
    const bool awaited = count < count_to_await;
    const VkResult result = device_.functions().vkWaitForFences(
        device_.device(), 1, &in_flight_[count].fence.get(), VK_TRUE, awaited ? UINT64_MAX : 0);
    if (result == VK_SUCCESS) continue;
    if (awaited) QOR_GPU_LOG_ERROR("Failed to await submission completion Vulkan fences");
    if (result == VK_ERROR_DEVICE_LOST) LoseDevice();
    break;
  }
  return count;
}

void Submissions::ReleaseCompleted(size_t count) {
  for (Slot& slot : std::span(in_flight_).first(count)) {
    std::ranges::move(slot.semaphores, std::back_inserter(free_semaphores_));
    slot.semaphores.clear();
    free_slots_.push_back(std::move(slot));
  }
  in_flight_.erase(in_flight_.begin(), in_flight_.begin() + count);
  completed_ += count;
  // Observers already see the new completed_. Owners are retired in order of submission number, so
  // the loop can stop at the first one that is too new: of 4, 4 and 6, completing 5 frees two.
  Notify(&Observer::OnSubmissionsCompleted);
  while (!retired_.empty() && retired_.front().submission <= completed_) retired_.pop_front();
}

bool Submissions::AwaitAllQueueOperationsCompletion() {
  CheckSubmissionFenceAndDeviceLoss(current_submission());
  return !submission_open_ && in_flight_.empty();
}

}  // namespace qor::graphics::vulkan
