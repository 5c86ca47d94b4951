#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <vector>

#include "qor/graphics/vulkan/services/barriers.h"
#include "qor/graphics/vulkan/services/deferred_command_buffer.h"
#include "qor/graphics/vulkan/services/device.h"
#include "qor/graphics/vulkan/services/frame_times.h"

namespace qor::graphics::vulkan {

// Sends what has been recorded to the GPU in numbered submissions, and counts the guest's frames.
// Both count from 1. Whatever the GPU may still use is tagged with one of these numbers and is
// reused or destroyed once that number has completed.
class Submissions {
 public:
  static constexpr uint32_t kMaxFramesInFlight = 3;

  // In the order in which they happen.
  class Observer {
   public:
    virtual void OnSubmissionOpened() {}
    virtual void OnFrameOpened() {}
    virtual void OnFrameClosing() {}
    // The last chance to record; no render pass is open. Repeated if sending fails.
    virtual void OnSubmissionEnding() {}
    virtual void OnFrameClosed() {}
    virtual void OnSubmissionsCompleted() {}
    virtual void OnDeviceLost() {}

   protected:
    ~Observer() = default;
  };

  Submissions(const VulkanDevice& device, DeferredCommandBuffer& commands, Barriers& barriers);

  // Observers are told in the order in which they were added.
  void AddObserver(Observer& observer) { observers_.push_back(&observer); }
  void RemoveObserver(Observer& observer) { std::erase(observers_, &observer); }

  // Call before recording. A guest command also opens a frame, which waits for the one that is
  // kMaxFramesInFlight earlier. False when that fails or the device is lost.
  bool BeginSubmission(bool is_guest_command);
  // Sends the open submission, if any; a swap also closes the frame. After a failure the submission
  // is still open.
  bool EndSubmission(bool is_swap);
  // Waits for that submission, sending it first if it is the open one, and releases what the
  // completed ones held. 0 only polls.
  void CheckSubmissionFenceAndDeviceLoss(uint64_t await_submission);
  // True when afterwards no submission is open or in flight.
  bool AwaitAllQueueOperationsCompletion();

  // The open submission, or else the next. Any thread.
  uint64_t current_submission() const { return current_.load(std::memory_order_relaxed); }
  uint64_t completed_submission() const { return completed_; }
  uint64_t current_frame() const { return current_frame_; }
  uint64_t completed_frame() const { return completed_frame_; }
  bool is_submission_open() const { return submission_open_; }
  bool is_frame_open() const { return frame_open_; }

  // Keeps the owner of GPU objects alive until the current submission has completed.
  template <typename Owner>
  void Retire(Owner owner) {
    retired_.push_back({current_submission(), std::make_shared<Owner>(std::move(owner))});
  }

  // The binds take effect before `wait_stages` of the current submission.
  void SparseBindBuffer(VkBuffer buffer, std::span<const VkSparseMemoryBind> binds,
                        VkPipelineStageFlags wait_stages);

  // Frees the command pools and everything retired. The GPU must be idle.
  void ClearCache() {
    free_slots_.clear();
    retired_.clear();
  }

 private:
  // What one submission needs.
  struct Slot {
    Unique<VkFence> fence;
    Unique<VkCommandPool> pool;
    VkCommandBuffer command_buffer = VK_NULL_HANDLE;
    // Those of the sparse binds that it waits for.
    std::vector<Unique<VkSemaphore>> semaphores;
  };
  struct Retired {
    uint64_t submission;
    std::shared_ptr<void> owner;
  };
  struct SparseBinds {
    VkBuffer buffer;
    std::vector<VkSparseMemoryBind> binds;
  };

  void Notify(void (Observer::*event)());
  void LoseDevice();

  bool AwaitFrameSlot();
  void CloseFrame();

  bool PrepareSlot();
  bool SubmitSparseBinds();
  bool RecordCommandBuffer(const Slot& slot);
  bool Send();

  size_t CountSignalledFences(size_t count_to_await);
  void ReleaseCompleted(size_t count);

  const VulkanDevice& device_;
  DeferredCommandBuffer& commands_;
  Barriers& barriers_;
  std::vector<Observer*> observers_;
  bool device_lost_ = false;

  bool submission_open_ = false;
  std::atomic<uint64_t> current_ = 1;
  uint64_t completed_ = 0;
  std::vector<Slot> in_flight_;  // Oldest first.
  std::vector<Slot> free_slots_;
  std::deque<Retired> retired_;

  std::vector<SparseBinds> sparse_binds_;
  VkPipelineStageFlags sparse_wait_stages_ = 0;
  std::vector<Unique<VkSemaphore>> wait_semaphores_;
  std::vector<Unique<VkSemaphore>> free_semaphores_;

  bool frame_open_ = false;
  uint64_t current_frame_ = 1;
  uint64_t completed_frame_ = 0;
  // By frame number modulo the size: the last submission of that frame.
  std::array<uint64_t, kMaxFramesInFlight> closed_frame_submissions_{};
  FrameTimes frame_times_;
};

}  // namespace qor::graphics::vulkan
