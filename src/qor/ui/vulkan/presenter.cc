/*
 * Passes guest pictures from the code that renders them to the window, and paints the UI on top.
 * Images rotate through three slots: `RefreshImage` fills `writable_` and swaps it with
 * `finished_`, and `DrawGuestOutput` swaps `finished_` with `shown_` when there is news.
 * `mailbox_mutex_` covers the swaps, not the rendering of a picture. `PaintAndPresent` takes the
 * per-frame objects in turn and does nothing without a swapchain.
 */
#include "qor/ui/vulkan/presenter.h"

#include <atomic>

#include "qor/logging/log.h"
#include "qor/ui/flags.h"
#include "qor/ui/vulkan/immediate_drawer.h"
#include "qor/ui/vulkan/swapchain.h"
#include "qor/ui/window.h"

namespace qor::ui::vulkan {
namespace {

constexpr VkImageUsageFlags kGuestOutputUsage =
    VK_IMAGE_USAGE_STORAGE_BIT | VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT |
    VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;

// Shared by all presenters, so a new image is told apart from a destroyed one even if Vulkan
// reuses the handle.
std::atomic<uint64_t> g_next_image_id = 1;

void DrawTexture(ImmediateDrawer& drawer, ImmediateTexture& texture, const PixelRect& rect) {
  static constexpr uint16_t kIndices[] = {0, 1, 2, 2, 1, 3};
  constexpr uint32_t kWhite = 0xFFFFFFFF;
  const auto left = static_cast<float>(rect.x);
  const auto top = static_cast<float>(rect.y);
  const auto right = static_cast<float>(rect.x + rect.width);
  const auto bottom = static_cast<float>(rect.y + rect.height);
  const ImmediateVertex corners[] = {{left, top, 0, 0, kWhite},
                                     {right, top, 1, 0, kWhite},
                                     {left, bottom, 0, 1, kWhite},
                                     {right, bottom, 1, 1, kWhite}};
  drawer.BeginDrawBatch({corners, kIndices});
  drawer.Draw({.count = std::size(kIndices), .texture = &texture});
  drawer.EndDrawBatch();
}

}  // namespace

// Members are destroyed from last to first, so the texture goes before the view it wraps, and the
// views before their image.
struct VulkanPresenter::GuestImage {
  uint64_t id = g_next_image_id++;
  util::DedicatedImage storage;
  Unique<VkImageView> view;
  // Reads alpha as 1, whatever the guest wrote there.
  Unique<VkImageView> opaque_view;
  std::unique_ptr<ImmediateTexture> texture;
  GuestOutputSize size;
  bool is_8bpc = false;
  bool was_finished = false;
};

struct VulkanPresenter::Frame {
  Unique<VkSemaphore> image_ready;
  UIFrame ui;
};

VulkanPresenter::VulkanPresenter(const VulkanDevice& device) : device_(device) {}

std::unique_ptr<VulkanPresenter> VulkanPresenter::Create(const VulkanDevice& device) {
  std::unique_ptr<VulkanPresenter> presenter(new VulkanPresenter(device));
  presenter->drawer_ = VulkanImmediateDrawer::Create(device);
  if (!presenter->drawer_) return nullptr;
  for (std::unique_ptr<Frame>& frame : presenter->frames_) {
    frame.reset(new Frame{
        vulkan::Create(device, VkSemaphoreCreateInfo{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO}),
        UIFrame(device)});
    if (!frame->image_ready) {
      QOR_LOG_ERROR("Failed to create the Vulkan presenter's semaphores");
      return nullptr;
    }
  }
  return presenter;
}

VulkanPresenter::~VulkanPresenter() {
  LeaveWindow();
  // Submitted frames may still use the images and semaphores that the members are about to
  // release.
  util::WaitForGraphicsQueue(device_);
}

std::optional<Presenter::GuestPicture> VulkanPresenter::CaptureGuestOutput() {
  // Held across the read-back, so neither swap can hand the picture to the refresher meanwhile.
  std::lock_guard lock(mailbox_mutex_);
  // Once the news has been taken, `finished_` holds an older picture than `shown_`, or none.
  const GuestImage* newest = has_news_ ? finished_.get() : shown_.get();
  if (!newest) return {};
  const VkExtent2D extent{newest->size.width, newest->size.height};
  auto texels =
      util::ReadImage32(device_, newest->storage.image.get(), extent, util::kSampledByFragments);
  if (texels.empty()) return {};
  return GuestPicture{extent.width, extent.height, newest->is_8bpc, std::move(texels)};
}

bool VulkanPresenter::RefreshImage(const GuestOutputSize& size, const Refresher& refresher) {
  // `writable_` needs no lock, as painting and capturing touch the other two slots, but calls of
  // this method must not overlap. The wait is for submitted frames that may still sample the old
  // image.
  if (writable_ && (writable_->size.width != size.width || writable_->size.height != size.height)) {
    util::WaitForGraphicsQueue(device_);
    writable_.reset();
  }
  if (!writable_) writable_ = CreateGuestImage({size.width, size.height});
  if (!writable_) {
    QOR_LOG_ERROR("Failed to create a {}x{} guest output image", size.width, size.height);
    return false;
  }
  writable_->size = size;

  RefreshContext context;
  context.image = writable_->storage.image.get();
  context.image_view = writable_->view.get();
  context.image_id = writable_->id;
  context.may_have_been_read = writable_->was_finished;
  // A refusal leaves the mailbox alone, so the previous picture stays current and this image is
  // offered again next time.
  if (!refresher(context)) return false;
  writable_->is_8bpc = context.is_8bpc();
  writable_->was_finished = true;

  std::lock_guard lock(mailbox_mutex_);
  // A finished picture that was not painted in time comes back as `writable_` and is overwritten.
  // With a paint after each refresh, the first two calls create images A and B and get null back;
  // the third creates C and gets A, and then the three rotate.
  std::swap(writable_, finished_);
  has_news_ = true;
  return true;
}

void VulkanPresenter::ConnectSurface(Window& window) {
  swapchain_ = Swapchain::Create(device_, window.sdl_window());
}

void VulkanPresenter::DisconnectSurface() { swapchain_.reset(); }

bool VulkanPresenter::ShowsWindow() const { return swapchain_ != nullptr; }

bool VulkanPresenter::PaintAndPresent(uint32_t width, uint32_t height) {
  if (!swapchain_) return true;
  Frame& frame = *frames_[next_frame_];
  next_frame_ = (next_frame_ + 1) % frames_.size();
  // Dropping the swapchain makes later calls return at the top, so the message is not repeated for
  // every paint.
  const auto give_up = [&] {
    QOR_LOG_ERROR("The Vulkan device failed; the window is no longer painted");
    DisconnectSurface();
    return true;
  };

  if (!frame.ui.Begin()) return give_up();
  const auto image = swapchain_->Acquire({width, height}, frame.image_ready.get());
  if (!image) return false;
  frame.ui.BeginPass(image->target);
  VulkanUIDrawContext context(this, frame.ui);
  DrawGuestOutput(context);
  if (ui_drawer()) ui_drawer()->Draw(context);
  if (!frame.ui.Submit(frame.image_ready.get(), image->drawn)) return give_up();
  return swapchain_->Present(*image);
}

std::unique_ptr<VulkanPresenter::GuestImage> VulkanPresenter::CreateGuestImage(
    VkExtent2D extent) const {
  // Exceeding the limit is invalid usage, not an error that Vulkan must report. With a limit of
  // 16384, 20000x100 is refused here.
  if (std::max(extent.width, extent.height) > device_.properties().maxImageDimension2D) {
    return nullptr;
  }
  auto storage = util::CreateDedicatedAllocationImage(
      device_, util::Image2DInfo(kGuestOutputFormat, extent, kGuestOutputUsage));
  if (!storage) return nullptr;
  auto image = std::make_unique<GuestImage>();
  image->storage = std::move(*storage);
  const VkImage handle = image->storage.image.get();
  // The refresher gets this view. Vulkan requires identity swizzles for storage and attachment
  // use, so forcing alpha to 1 takes a second view for drawing.
  image->view = util::CreateImageView2D(device_, handle, kGuestOutputFormat);
  image->opaque_view =
      util::CreateImageView2D(device_, handle, kGuestOutputFormat, {.a = VK_COMPONENT_SWIZZLE_ONE});
  if (!image->view || !image->opaque_view) return nullptr;
  image->texture = drawer_->WrapImageView(image->opaque_view.get(), extent.width, extent.height);
  return image;
}

void VulkanPresenter::DrawGuestOutput(UIDrawContext& context) {
  {
    // The frames that read the image given up here have all been submitted, so whatever writes it
    // next comes after them on the queue.
    std::lock_guard lock(mailbox_mutex_);
    // Without the flag, a second paint after one refresh would swap the older picture back in.
    if (std::exchange(has_news_, false)) std::swap(finished_, shown_);
  }
  // Null until a first refresh has succeeded. It needs no lock here because no other method
  // replaces it.
  if (!shown_) return;
  const uint32_t width = context.render_target_width();
  const uint32_t height = context.render_target_height();
  const PixelRect rect =
      FLAGS_present_letterbox.Get()
          ? Letterbox(shown_->size.screen_width, shown_->size.screen_height, width, height)
          : PixelRect{0, 0, width, height};
  drawer_->Begin(context, static_cast<float>(width), static_cast<float>(height));
  DrawTexture(*drawer_, *shown_->texture, rect);
  drawer_->End();
}

}  // namespace qor::ui::vulkan
