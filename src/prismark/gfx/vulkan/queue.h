#pragma once

#include <vulkan/vulkan_core.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

#include "prismark/gfx/vulkan/fifo.h"

struct VmaAllocation_T;

namespace prismark::gfx {

class Backend;

// The device's one queue. It numbers submissions from 1, recycles their command buffers and
// destroys dropped objects once the GPU has passed them. Any thread.
class Queue {
 public:
  struct Commands {
    VkCommandPool pool = VK_NULL_HANDLE;
    VkCommandBuffer buffer = VK_NULL_HANDLE;
  };

  explicit Queue(Backend& backend);
  // The device must be idle.
  ~Queue();

  uint64_t next() const { return next_.load(std::memory_order_acquire); }
  // What may be reused, as of the last `Poll` or `Wait`. On a lost device that is everything.
  uint64_t completed() const { return completed_.load(std::memory_order_acquire); }
  // What the GPU really finished; it stands still on a lost device.
  uint64_t finished() const { return std::min(completed(), lost_after_.load()); }
  uint64_t Poll();
  // For a submission already made.
  void Wait(uint64_t submission);

  Commands Begin();
  // Either semaphore may be null.
  void Submit(Commands commands, VkSemaphore wait, VkSemaphore signal);
  VkResult Present(const VkPresentInfoKHR& info);
  void WaitIdle();
  // Records commands that run ahead of the next submission. New resources are filled this way, so
  // that making one neither needs the context nor ends its render pass.
  void RecordSetup(const std::function<void(VkCommandBuffer)>& record);

  void DestroyLater(VkObjectType type, void* handle, VmaAllocation_T* allocation = nullptr);

 private:
  struct InFlight {
    uint64_t submission;
    VkFence fence;
    Commands setup;
    Commands main;
  };
  struct Garbage {
    uint64_t submission;
    VkObjectType type;
    void* handle;
    VmaAllocation_T* allocation;
  };

  Commands BeginLocked();
  VkFence TakeFence();
  void Retire(uint64_t wait_for);
  void NoteLost(VkResult result);
  void CollectGarbage(uint64_t up_to);
  void Destroy(const Garbage& garbage);

  Backend& backend_;
  VkQueue handle_ = VK_NULL_HANDLE;
  std::atomic<uint64_t> next_ = 1;
  std::atomic<uint64_t> completed_ = 0;
  std::atomic<uint64_t> lost_after_ = UINT64_MAX;

  std::mutex mutex_;
  Commands setup_;
  Fifo<InFlight> in_flight_;
  // With room for all that were made, so that retiring a submission never allocates.
  std::vector<Commands> free_commands_;
  std::vector<VkFence> free_fences_;
  size_t commands_made_ = 0;
  size_t fences_made_ = 0;

  // Apart from the other, so that dropping an object never waits for the GPU.
  std::mutex garbage_mutex_;
  Fifo<Garbage> garbage_;
};

}  // namespace prismark::gfx
