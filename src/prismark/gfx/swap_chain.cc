/*
 * Shows the context's frames in a window. Create makes the surface, picks the format once and
 * calls Recreate, which runs again on Resize and when `outdated_` is found set. `acquired_` joins
 * the two halves of a frame: GetCurrentBackBuffer sets it on the first call and returns the same
 * image until Present clears it. Two kinds of semaphore order the GPU's work: one for each
 * acquire, reused by submission number, and one for each image that tells presentation when
 * drawing is done.
 */
#include "prismark/gfx/swap_chain.h"

#include <algorithm>

#include "prismark/gfx/vulkan/context_state.h"
#include "prismark/gfx/vulkan/surface.h"
#include "qor/ui/vulkan/enumerate.h"

namespace prismark::gfx {
namespace {

using qor::ui::vulkan::Enumerate;

// The enumerators are cast straight to VkPresentModeKHR and also index kModeNames, so their order
// is tied to Vulkan's: 0 immediate, 1 mailbox, 2 FIFO.
static_assert(static_cast<int>(PresentMode::kFifo) == VK_PRESENT_MODE_FIFO_KHR);

constexpr uint32_t kBufferCount = 3;
constexpr std::array kDefaultModes{PresentMode::kMailbox, PresentMode::kImmediate};
constexpr std::array kModeNames{"IMMEDIATE", "MAILBOX", "FIFO"};

// UINT32_MAX is Vulkan's mark for a surface whose size follows the chain. The wanted size is then
// clamped: 5000 in a range of 1 to 4096 gives 4096, and 0 gives 1.
VkExtent2D ChooseExtent(const VkSurfaceCapabilitiesKHR& surface, const SwapChainDesc& desc) {
  if (surface.currentExtent.width != UINT32_MAX) return surface.currentExtent;
  const auto [low, high] = std::pair(surface.minImageExtent, surface.maxImageExtent);
  return {std::min(std::max(desc.width, low.width), high.width),
          std::min(std::max(desc.height, low.height), high.height)};
}

VkCompositeAlphaFlagBitsKHR ChooseAlpha(const VkSurfaceCapabilitiesKHR& surface) {
  // The lowest bit, which is "opaque" wherever that is offered.
  const VkFlags offered = surface.supportedCompositeAlpha;
  // Adding 1 to the complement gives the two's complement negative, which shares just the lowest
  // set bit: for 1010 it ends in 0110, and the result is 0010.
  return static_cast<VkCompositeAlphaFlagBitsKHR>(offered & (~offered + 1));
}

VkSemaphore CreateSemaphore(Backend& backend) {
  const VkSemaphoreCreateInfo info{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
  VkSemaphore semaphore = VK_NULL_HANDLE;
  const VkResult result = vkCreateSemaphore(backend.device(), &info, nullptr, &semaphore);
  return backend.Created(result, "semaphore") ? semaphore : VK_NULL_HANDLE;
}

}  // namespace

Ref<SwapChain> SwapChain::Create(Context* context, const SwapChainDesc& desc) {
  Ref<SwapChain> chain = new SwapChain(context, desc);
  chain->surface_ = CreateSurface(chain->backend(), desc.window);
  // The order matters: ChooseFormat queries the surface, and Recreate needs the format. A surface
  // without area is no failure, as Recreate returns true for it.
  return chain->surface_ && chain->ChooseFormat() && chain->Recreate() ? chain : nullptr;
}

SwapChain::SwapChain(Context* context, const SwapChainDesc& desc)
    : Object(&context->backend(), "Prismark swap chain"), context_(context), desc_(desc) {}

SwapChain::~SwapChain() {
  if (!surface_) return;
  // While there are images, this waits for the context to go idle, so it comes before the other
  // handles are destroyed. The chain must then go before its surface.
  DestroyImages();
  for (size_t i = 0; i < acquire_semaphores_.size(); ++i) {
    vkDestroySemaphore(backend().device(), acquire_semaphores_[i].handle, nullptr);
  }
  vkDestroySwapchainKHR(backend().device(), handle_, nullptr);
  vkDestroySurfaceKHR(backend().instance(), surface_, nullptr);
}

bool SwapChain::ChooseFormat() {
  const auto offered = Enumerate<VkSurfaceFormatKHR>(vkGetPhysicalDeviceSurfaceFormatsKHR,
                                                     backend().adapter(), surface_);
  // The outer loop runs over our preference, so RGBA wins even if the surface lists BGRA first.
  for (const Format format : {Format::RGBA8_UNORM, Format::BGRA8_UNORM}) {
    for (const VkSurfaceFormatKHR& each : offered) {
      if (each.format == GetFormatInfo(format).vulkan &&
          each.colorSpace == VK_COLOR_SPACE_SRGB_NONLINEAR_KHR) {
        format_ = format;
        return true;
      }
    }
  }
  return backend().Refuse(name(), "the surface offers no 8-bit UNORM format");
}

PresentMode SwapChain::ChoosePresentMode() const {
  const auto offered = Enumerate<VkPresentModeKHR>(vkGetPhysicalDeviceSurfacePresentModesKHR,
                                                   backend().adapter(), surface_);
  std::span<const PresentMode> preferred = preferred_modes_;
  if (preferred.empty()) preferred = kDefaultModes;
  for (const PresentMode mode : preferred) {
    if (std::ranges::count(offered, static_cast<VkPresentModeKHR>(mode))) return mode;
  }
  // FIFO needs no test, since Vulkan requires surfaces to support it.
  return PresentMode::kFifo;
}

void SwapChain::DestroyImages() {
  if (images_.empty()) return;
  // A back buffer still bound as a colour target would be kept alive by the context, so the
  // targets are unbound if one of them belongs to this chain.
  const auto is_back_buffer = [this](const Ref<TextureView>& view) {
    return view && std::ranges::count(images_, view->texture(),
                                      [](const Image& image) { return image.texture.get(); });
  };
  if (std::ranges::any_of(context_->state_->color_targets, is_back_buffer)) {
    context_->SetRenderTargets({});
  }
  // Dropping the textures first lets their views reach the queue's DestroyLater before the wait.
  // The `drawn` semaphores must outlast the wait, because submitted work may still signal them.
  for (Image& image : images_) image.texture = nullptr;
  context_->WaitForIdle();
  for (const Image& image : images_) vkDestroySemaphore(backend().device(), image.drawn, nullptr);
  images_.clear();
  acquired_.reset();
}

// `outdated_` and the empty extent are set first, so an early return leaves the chain marked as
// unusable and a later call tries again. A surface without area returns true in that state.
bool SwapChain::Recreate() {
  DestroyImages();
  outdated_ = true;
  extent_ = {};
  VkSurfaceCapabilitiesKHR surface;
  if (!backend().Check(
          vkGetPhysicalDeviceSurfaceCapabilitiesKHR(backend().adapter(), surface_, &surface),
          name())) {
    return false;
  }
  const VkExtent2D extent = ChooseExtent(surface, desc_);
  if (extent.width == 0 || extent.height == 0) return true;

  const PresentMode mode = ChoosePresentMode();
  VkImageUsageFlags usage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
  if (desc_.copy_source) usage |= VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
  const VkSwapchainKHR old = std::exchange(handle_, VK_NULL_HANDLE);
  // A maxImageCount of 0 means no upper limit: a minimum of 2 with maximum 0 gives 3 images, a
  // maximum of 2 gives 2. Clipping lets the driver skip pixels that other windows hide, so it is
  // off when back buffers are to be read.
  const VkSwapchainCreateInfoKHR info{
      .sType = VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR,
      .surface = surface_,
      .minImageCount = std::min(std::max(kBufferCount, surface.minImageCount),
                                surface.maxImageCount ? surface.maxImageCount : UINT32_MAX),
      .imageFormat = GetFormatInfo(format_).vulkan,
      .imageColorSpace = VK_COLOR_SPACE_SRGB_NONLINEAR_KHR,
      .imageExtent = extent,
      .imageArrayLayers = 1,
      .imageUsage = usage & surface.supportedUsageFlags,
      .preTransform = surface.currentTransform,
      .compositeAlpha = ChooseAlpha(surface),
      .presentMode = static_cast<VkPresentModeKHR>(mode),
      .clipped = !desc_.copy_source,
      .oldSwapchain = old,
  };
  const VkResult result = vkCreateSwapchainKHR(backend().device(), &info, nullptr, &handle_);
  // The old chain is retired even when creation fails, so it is destroyed either way. On the first
  // call it is null, which Vulkan ignores.
  vkDestroySwapchainKHR(backend().device(), old, nullptr);
  if (!backend().Created(result, name())) return false;
  if (!old || mode != present_mode_) {
    backend().Report(Severity::kInfo, fmt::format("the swap chain presents with {}",
                                                  kModeNames[static_cast<size_t>(mode)]));
  }
  present_mode_ = mode;
  extent_ = extent;
  outdated_ = !WrapImages();
  return !outdated_;
}

bool SwapChain::WrapImages() {
  for (VkImage image : Enumerate<VkImage>(vkGetSwapchainImagesKHR, backend().device(), handle_)) {
    Ref<Texture> texture = new Texture(&backend(), {.name = "Prismark back buffer",
                                                    .width = extent_.width,
                                                    .height = extent_.height,
                                                    .format = format_,
                                                    .bind = Bind::kRenderTarget});
    // The chain owns this image. The texture gets the handle but no allocation, and so its
    // destructor leaves the image alone.
    texture->handle_ = image;
    // The entry is stored before the check, so that DestroyImages also cleans up after a failure
    // here.
    images_.push_back({texture, CreateSemaphore(backend())});
    if (!images_.back().drawn || !texture->CreateDefaultViews()) return false;
  }
  return !images_.empty();
}

void SwapChain::Resize(uint32_t width, uint32_t height) {
  desc_.width = width;
  desc_.height = height;
  // This gives up an image already acquired for the frame, so back buffer pointers obtained
  // earlier must not be used again.
  Recreate();
}

void SwapChain::SetPresentModes(std::span<const PresentMode> modes) {
  if (std::ranges::equal(modes, preferred_modes_)) return;
  preferred_modes_.assign(modes.begin(), modes.end());
  // The chain is only marked, because the current frame may already be drawing to one of its
  // images. The |= keeps an earlier reason to remake it.
  outdated_ |= ChoosePresentMode() != present_mode_;
}

VkResult SwapChain::Acquire() {
  Queue& queue = backend().queue();
  // The front entry has waited longest. If its submission is 7 and 6 is the last one completed, it
  // is still in use and so are those behind it, so another semaphore is made; 0 marks that one as
  // free.
  if (acquire_semaphores_.empty() || acquire_semaphores_.front().submission > queue.completed()) {
    const VkSemaphore created = CreateSemaphore(backend());
    if (!created) return VK_ERROR_OUT_OF_HOST_MEMORY;
    acquire_semaphores_.PushFront({created, 0});
  }
  const VkSemaphore semaphore = acquire_semaphores_.front().handle;
  // A window that is not shown may hold its images back for good.
  constexpr uint64_t kTimeoutNs = 1'000'000'000;
  uint32_t index = 0;
  const VkResult result =
      vkAcquireNextImageKHR(backend().device(), handle_, kTimeoutNs, semaphore, nullptr, &index);
  // After a failure the semaphore has no signal pending and stays at the front for the next
  // attempt.
  if (result != VK_SUCCESS && result != VK_SUBOPTIMAL_KHR) return result;
  acquire_semaphores_.PopFront();
  // The semaphore goes to the back under the number of the submission that will wait for it, which
  // keeps the queue sorted by age.
  acquire_semaphores_.PushBack({semaphore, queue.next()});
  context_->state_->wait_before_submit = semaphore;
  // An acquired image has undefined contents, so the state recorded in an earlier frame no longer
  // holds.
  Barriers::Forget(images_[index].texture);
  acquired_ = index;
  return result;
}

Texture* SwapChain::GetCurrentBackBuffer() {
  // An out-of-date chain gets one second try.
  for (int attempt = 0; attempt < 2 && !acquired_; ++attempt) {
    if (outdated_) Recreate();
    if (outdated_) return nullptr;
    // Other failures, such as a timeout, end the loop and give null for this frame without
    // remaking the chain.
    if (Acquire() != VK_ERROR_OUT_OF_DATE_KHR) break;
    outdated_ = true;
  }
  return acquired_ ? images_[*acquired_].texture.get() : nullptr;
}

TextureView* SwapChain::GetCurrentBackBufferView() {
  Texture* texture = GetCurrentBackBuffer();
  return texture ? texture->target_view() : nullptr;
}

bool SwapChain::SurfaceSizeChanged() const {
  VkSurfaceCapabilitiesKHR surface;
  // If the query fails, the size counts as unchanged.
  if (vkGetPhysicalDeviceSurfaceCapabilitiesKHR(backend().adapter(), surface_, &surface)) {
    return false;
  }
  const VkExtent2D extent = ChooseExtent(surface, desc_);
  return extent.width != extent_.width || extent.height != extent_.height;
}

void SwapChain::Present() {
  if (acquired_) {
    const uint32_t index = *std::exchange(acquired_, std::nullopt);
    const Image& image = images_[index];
    // The order is fixed: the barrier has to be in the submitted commands, and the submission
    // signals `drawn`, on which presentation waits. That semaphore belongs to the image because
    // presentation has no fence to tell when it may be reused; getting the same image again does.
    context_->state_->barriers.Require(image.texture, ResourceState::kPresent);
    context_->SubmitFrame(image.drawn);
    const VkResult result = backend().queue().Present({
        .sType = VK_STRUCTURE_TYPE_PRESENT_INFO_KHR,
        .waitSemaphoreCount = 1,
        .pWaitSemaphores = &image.drawn,
        .swapchainCount = 1,
        .pSwapchains = &handle_,
        .pImageIndices = &index,
    });
    // Some compositors call every chain suboptimal; only a new size is worth making another.
    outdated_ |=
        result == VK_ERROR_OUT_OF_DATE_KHR || (result == VK_SUBOPTIMAL_KHR && SurfaceSizeChanged());
  } else {
    // Without a back buffer, as when the window has no area, the context's frame still has to end.
    context_->FinishFrame();
  }
  if (outdated_) Recreate();
}

}  // namespace prismark::gfx
