#pragma once

#include <array>

#include "qor/ui/vulkan/unique.h"

namespace qor::ui::vulkan {

// What one submission to the graphics queue needs, reusable once that submission has completed.
// One thread at a time. Destruction waits for the GPU.
class CommandSlot {
 public:
  explicit CommandSlot(const VulkanDevice& device) : device_(device) {}
  ~CommandSlot() { Wait(); }

  // Waits for the slot's previous submission, then starts both command buffers.
  bool Begin();
  // Runs before `commands()`: the place for uploads that come up in the middle of a render pass.
  VkCommandBuffer setup_commands() const { return buffers_[0]; }
  VkCommandBuffer commands() const { return buffers_[1]; }
  // Colour output waits for `wait`. Either semaphore may be null.
  bool Submit(VkSemaphore wait = VK_NULL_HANDLE, VkSemaphore signal = VK_NULL_HANDLE);
  // False when the device is lost.
  bool Wait();

 private:
  bool CreateObjects();

  const VulkanDevice& device_;
  Unique<VkCommandPool> pool_;
  Unique<VkFence> fence_;
  std::array<VkCommandBuffer, 2> buffers_{};
  bool in_flight_ = false;
};

}  // namespace qor::ui::vulkan
