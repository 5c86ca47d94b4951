/*
 * Gives the UI thread images of a window to draw into and hands them back for display. `Create`
 * settles what lasts as long as the surface: the format, the supported modes and the render pass.
 * The swap chain itself is built in `Acquire`, on the first call and again when the size or the
 * mode has changed or an earlier call has cleared `fits_`. A frame goes from `Acquire`, through a
 * submission that waits for `ready` and signals `drawn`, to `Present`.
 */
#include "qor/ui/vulkan/swapchain.h"

#include <SDL3/SDL_error.h>
#include <SDL3/SDL_vulkan.h>

#include <algorithm>

#include "qor/logging/log.h"
#include "qor/ui/vulkan/enumerate.h"
#include "qor/ui/vulkan/flags.h"

namespace qor::ui::vulkan {
namespace {

constexpr uint32_t kImageCount = 3;
// A compositor may withhold images from a covered window, and the UI thread must not hang on that.
constexpr uint64_t kAcquireTimeoutNanoseconds = 100'000'000;

// A current width of `UINT32_MAX` is how a surface says that the swap chain decides its size. The
// window's size is then clamped to the surface's limits, so a width of 5000 with a maximum of 4096
// gives 4096. Otherwise the surface's own size is used, even where it differs from the window's.
VkExtent2D ChooseExtent(const VkSurfaceCapabilitiesKHR& surface, VkExtent2D window_size) {
  if (surface.currentExtent.width != UINT32_MAX) return surface.currentExtent;
  return {
      std::clamp(window_size.width, surface.minImageExtent.width, surface.maxImageExtent.width),
      std::clamp(window_size.height, surface.minImageExtent.height, surface.maxImageExtent.height)};
}

}  // namespace

std::unique_ptr<Swapchain> Swapchain::Create(const VulkanDevice& device, SDL_Window* window) {
  const auto fail = [](std::string_view reason) {
    QOR_LOG_ERROR("Nothing can be shown in the window: {}", reason);
    return nullptr;
  };
  if (!device.extensions().KHR_swapchain) return fail("the device was made without presentation");
  // From here on, an early return destroys `chain`, so its destructor has to cope with parts that
  // were not made.
  std::unique_ptr<Swapchain> chain(new Swapchain(device));
  if (!SDL_Vulkan_CreateSurface(window, device.instance().instance(), nullptr, &chain->surface_)) {
    chain->surface_ = VK_NULL_HANDLE;
    return fail(SDL_GetError());
  }
  const InstanceFunctions& vk = device.instance().functions();
  VkBool32 supported = VK_FALSE;
  vk.vkGetPhysicalDeviceSurfaceSupportKHR(device.physical_device(),
                                          device.queue_family_graphics_compute(), chain->surface_,
                                          &supported);
  if (!supported || !chain->ChooseFormat()) return fail("the device cannot present to it");
  chain->supported_modes_ = Enumerate<VkPresentModeKHR>(
      vk.vkGetPhysicalDeviceSurfacePresentModesKHR, device.physical_device(), chain->surface_);
  chain->render_pass_ =
      CreateUIRenderPass(device, chain->format_.format, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR);
  if (!chain->render_pass_) return fail("its render pass could not be created");
  return chain;
}

Swapchain::~Swapchain() {
  util::WaitForGraphicsQueue(device_);
  // The framebuffers and semaphores could be in use until the queue is idle. The swap chain must
  // go before its surface, and members are destroyed only after this body, hence the explicit
  // resets.
  images_.clear();
  swapchain_.reset();
  const VulkanInstance& instance = device_.instance();
  if (surface_) instance.functions().vkDestroySurfaceKHR(instance.instance(), surface_, nullptr);
}

std::optional<Swapchain::Image> Swapchain::Acquire(VkExtent2D window_size, VkSemaphore ready) {
  const VkPresentModeKHR mode = ChoosePresentMode();
  // `fits_` starts out false, so the first call builds. It stays false after a failed build, and
  // the next call tries again. Size and mode are stored first because `Rebuild` reads them.
  if (!fits_ || mode != mode_ || window_size.width != window_size_.width ||
      window_size.height != window_size_.height) {
    window_size_ = window_size;
    mode_ = mode;
    fits_ = Rebuild();
    if (!fits_) return {};
  }
  uint32_t index;
  const VkResult result = device_.functions().vkAcquireNextImageKHR(
      device_.device(), swapchain_.get(), kAcquireTimeoutNanoseconds, ready, VK_NULL_HANDLE,
      &index);
  // Errors, such as an out-of-date swap chain, are negative and force a rebuild on the next call.
  // A timeout is positive: it yields no image but keeps the swap chain. A suboptimal result does
  // deliver an image and signals `ready`, so that image is used.
  if (result < 0) fits_ = false;
  if (result != VK_SUCCESS && result != VK_SUBOPTIMAL_KHR) return {};
  return Image{index,
               {render_pass_.get(), images_[index].framebuffer.get(), format_.format, extent_},
               images_[index].drawn.get()};
}

// The semaphore waited for belongs to the image, not to the frame, because presentation is known
// to be done with it once the same image has been acquired again.
bool Swapchain::Present(const Image& image) {
  const VkPresentInfoKHR info{
      .sType = VK_STRUCTURE_TYPE_PRESENT_INFO_KHR,
      .waitSemaphoreCount = 1,
      .pWaitSemaphores = &image.drawn,
      .swapchainCount = 1,
      .pSwapchains = &swapchain_.get(),
      .pImageIndices = &image.index,
  };
  const auto acquired = device_.AcquireQueue(device_.queue_family_graphics_compute(), 0);
  // A merely suboptimal swap chain is kept: a new size arrives as a window event in any case.
  fits_ = device_.functions().vkQueuePresentKHR(acquired.queue, &info) >= 0;
  return fits_;
}

bool Swapchain::ChooseFormat() {
  const auto formats = Enumerate<VkSurfaceFormatKHR>(
      device_.instance().functions().vkGetPhysicalDeviceSurfaceFormatsKHR,
      device_.physical_device(), surface_);
  if (formats.empty()) return false;
  // What is drawn is gamma-encoded already, so an sRGB format would encode it twice.
  const auto plain = std::ranges::find_if(formats, [](const VkSurfaceFormatKHR& format) {
    return format.format == VK_FORMAT_B8G8R8A8_UNORM || format.format == VK_FORMAT_R8G8B8A8_UNORM;
  });
  format_ = plain != formats.end() ? *plain : formats.front();
  return true;
}

// Evaluated on each `Acquire`, so a changed flag takes effect with the next frame. Mailbox wins
// over immediate when both are allowed. FIFO needs no check, as Vulkan requires it of every
// surface that can be presented to.
VkPresentModeKHR Swapchain::ChoosePresentMode() const {
  const auto supports = [&](VkPresentModeKHR mode) {
    return std::ranges::count(supported_modes_, mode) != 0;
  };
  if (FLAGS_vulkan_allow_present_mode_mailbox.Get() && supports(VK_PRESENT_MODE_MAILBOX_KHR)) {
    return VK_PRESENT_MODE_MAILBOX_KHR;
  }
  if (FLAGS_vulkan_allow_present_mode_immediate.Get() && supports(VK_PRESENT_MODE_IMMEDIATE_KHR)) {
    return VK_PRESENT_MODE_IMMEDIATE_KHR;
  }
  return VK_PRESENT_MODE_FIFO_KHR;
}

bool Swapchain::Rebuild() {
  VkSurfaceCapabilitiesKHR surface;
  if (device_.instance().functions().vkGetPhysicalDeviceSurfaceCapabilitiesKHR(
          device_.physical_device(), surface_, &surface) != VK_SUCCESS) {
    return false;
  }
  extent_ = ChooseExtent(surface, window_size_);
  // A minimised window can have no area, and Vulkan allows no swap chain of size 0. The old one is
  // left alone until a later `Acquire` succeeds in rebuilding.
  if (extent_.width == 0 || extent_.height == 0) return false;
  util::WaitForGraphicsQueue(device_);
  images_.clear();

  // A `maxImageCount` of 0 means no limit. Three images are asked for within the surface's bounds:
  // a minimum of 4 gives 4, a maximum of 2 gives 2.
  const uint32_t most_images = surface.maxImageCount ? surface.maxImageCount : UINT32_MAX;
  const VkSwapchainCreateInfoKHR info{
      .sType = VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR,
      .surface = surface_,
      .minImageCount = std::clamp(kImageCount, surface.minImageCount, most_images),
      .imageFormat = format_.format,
      .imageColorSpace = format_.colorSpace,
      .imageExtent = extent_,
      .imageArrayLayers = 1,
      .imageUsage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT,
      .preTransform = surface.currentTransform,
      .compositeAlpha = surface.supportedCompositeAlpha & VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR
                            ? VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR
                            : VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR,
      .presentMode = mode_,
      .clipped = VK_TRUE,
      .oldSwapchain = swapchain_.get(),
  };
  VkSwapchainKHR handle;
  const VkResult result =
      device_.functions().vkCreateSwapchainKHR(device_.device(), &info, nullptr, &handle);
  // The assignment destroys the old swap chain after the new one has been created from it. Vulkan
  // retires the old one even when creation fails, so it is given up in that case too.
  swapchain_ = {device_, result == VK_SUCCESS ? handle : VK_NULL_HANDLE};
  return swapchain_ && CreateImageObjects();
}

// Fills `images_` in the order of Vulkan's own list, since `Acquire` looks entries up by the index
// it is given. A failure leaves a partial list, which the next `Rebuild` clears.
bool Swapchain::CreateImageObjects() {
  for (VkImage image : Enumerate<VkImage>(device_.functions().vkGetSwapchainImagesKHR,
                                          device_.device(), swapchain_.get())) {
    ImageObjects& objects = images_.emplace_back();
    objects.view = util::CreateImageView2D(device_, image, format_.format);
    if (!objects.view) return false;
    objects.framebuffer =
        CreateUIFramebuffer(device_, render_pass_.get(), objects.view.get(), extent_);
    objects.drawn =
        vulkan::Create(device_, VkSemaphoreCreateInfo{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO});
    if (!objects.framebuffer || !objects.drawn) return false;
  }
  return !images_.empty();
}

}  // namespace qor::ui::vulkan
