#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "qor/ui/ui_drawer.h"
#include "qor/ui/vulkan/command_slot.h"
#include "qor/ui/vulkan/upload_buffer_pool.h"

namespace qor::ui::vulkan {

// Clears one colour attachment and leaves it in `final_layout`. All such passes of one format are
// compatible.
Unique<VkRenderPass> CreateUIRenderPass(const VulkanDevice& device, VkFormat format,
                                        VkImageLayout final_layout);
Unique<VkFramebuffer> CreateUIFramebuffer(const VulkanDevice& device, VkRenderPass render_pass,
                                          VkImageView view, VkExtent2D extent);

struct UITarget {
  VkRenderPass render_pass = VK_NULL_HANDLE;
  VkFramebuffer framebuffer = VK_NULL_HANDLE;
  VkFormat format = VK_FORMAT_UNDEFINED;
  VkExtent2D extent{};
};

// One frame of user interface on its way through the GPU, with everything that must last until it
// is done. Reused for a later frame. UI thread only.
class UIFrame {
 public:
  explicit UIFrame(const VulkanDevice& device);

  // Waits for the frame that last used this object and releases what it held.
  bool Begin();
  // Opens the render pass on a black target.
  void BeginPass(const UITarget& target);
  // Closes the render pass and submits; see `CommandSlot::Submit`.
  bool Submit(VkSemaphore wait = VK_NULL_HANDLE, VkSemaphore signal = VK_NULL_HANDLE);

  const UITarget& target() const { return target_; }
  VkCommandBuffer setup_commands() const { return slot_.setup_commands(); }
  VkCommandBuffer commands() const { return slot_.commands(); }

  // A copy of `bytes` for use as vertices, indices or the source of a transfer.
  std::optional<VulkanUploadBufferPool::Slice> Upload(std::span<const std::byte> bytes);
  void KeepAlive(std::shared_ptr<const void> object) { kept_.push_back(std::move(object)); }

 private:
  const VulkanDevice& device_;
  UITarget target_;
  uint64_t uses_ = 0;
  VulkanUploadBufferPool uploads_;
  std::vector<std::shared_ptr<const void>> kept_;
  // Last, so that its wait for the GPU comes before the others are destroyed.
  CommandSlot slot_;
};

// What a `VulkanImmediateDrawer` draws into: a frame whose render pass is open.
class VulkanUIDrawContext final : public UIDrawContext {
 public:
  VulkanUIDrawContext(Presenter* presenter, UIFrame& frame)
      : UIDrawContext(presenter, frame.target().extent.width, frame.target().extent.height),
        frame_(frame) {}

  UIFrame& frame() const { return frame_; }

 private:
  UIFrame& frame_;
};

}  // namespace qor::ui::vulkan
