#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "qor/ui/vulkan/ui_frame.h"

struct SDL_Window;

namespace qor::ui::vulkan {

// A window's surface and the swap chain on it, which follows the window's size and the
// present-mode flags. UI thread only.
class Swapchain {
 public:
  struct Image {
    uint32_t index = 0;
    UITarget target;
    // The frame's submission signals this.
    VkSemaphore drawn = VK_NULL_HANDLE;
  };

  // Null, with the reason in the log, when the device cannot show anything in the window.
  static std::unique_ptr<Swapchain> Create(const VulkanDevice& device, SDL_Window* window);
  ~Swapchain();

  // The image to draw next, once `ready` is signalled; empty when there is none for now.
  std::optional<Image> Acquire(VkExtent2D window_size, VkSemaphore ready);
  // False when the swap chain no longer fits the window.
  bool Present(const Image& image);

 private:
  struct ImageObjects {
    Unique<VkImageView> view;
    Unique<VkFramebuffer> framebuffer;
    Unique<VkSemaphore> drawn;
  };

  explicit Swapchain(const VulkanDevice& device) : device_(device) {}
  bool ChooseFormat();
  VkPresentModeKHR ChoosePresentMode() const;
  bool Rebuild();
  bool CreateImageObjects();

  const VulkanDevice& device_;
  VkSurfaceKHR surface_ = VK_NULL_HANDLE;
  VkSurfaceFormatKHR format_{};
  std::vector<VkPresentModeKHR> supported_modes_;
  Unique<VkRenderPass> render_pass_;

  // What the swap chain was built for, and whether that still holds.
  VkExtent2D window_size_{};
  VkPresentModeKHR mode_ = VK_PRESENT_MODE_FIFO_KHR;
  bool fits_ = false;

  Unique<VkSwapchainKHR> swapchain_;
  VkExtent2D extent_{};
  std::vector<ImageObjects> images_;
};

}  // namespace qor::ui::vulkan
