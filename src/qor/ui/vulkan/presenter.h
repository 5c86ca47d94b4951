#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

#include "qor/ui/presenter.h"
#include "qor/ui/vulkan/util.h"

namespace qor::ui::vulkan {

class Swapchain;
class VulkanImmediateDrawer;

// Keeps three guest images, so that the refreshing thread and the UI thread never wait for each
// other: one being written, the newest finished one, and the one on show.
class VulkanPresenter final : public Presenter {
 public:
  // Usable as storage image, colour attachment, sampled image and either end of a transfer.
  static constexpr VkFormat kGuestOutputFormat = VK_FORMAT_A2B10G10R10_UNORM_PACK32;

  // What a refresher is given. It fills the whole image from an undefined layout, on queue 0 of the
  // graphics family, and leaves it as `util::kSampledByFragments`.
  struct RefreshContext final : GuestOutputRefreshContext {
    VkImage image = VK_NULL_HANDLE;
    VkImageView image_view = VK_NULL_HANDLE;
    // Never 0, and never that of another image of this process.
    uint64_t image_id = 0;
    // Earlier submissions may still be reading the image from fragment shaders.
    bool may_have_been_read = false;
  };

  // Null, with a message in the log, on failure.
  static std::unique_ptr<VulkanPresenter> Create(const VulkanDevice& device);
  ~VulkanPresenter() override;

  std::optional<GuestPicture> CaptureGuestOutput() override;
  bool ShowsWindow() const override;

 private:
  struct GuestImage;
  struct Frame;

  explicit VulkanPresenter(const VulkanDevice& device);

  bool RefreshImage(const GuestOutputSize& size, const Refresher& refresher) override;
  void ConnectSurface(Window& window) override;
  void DisconnectSurface() override;
  bool PaintAndPresent(uint32_t width, uint32_t height) override;

  std::unique_ptr<GuestImage> CreateGuestImage(VkExtent2D extent) const;
  void DrawGuestOutput(UIDrawContext& context);

  const VulkanDevice& device_;
  std::unique_ptr<VulkanImmediateDrawer> drawer_;

  std::unique_ptr<GuestImage> writable_;  // The refreshing thread's.
  std::mutex mailbox_mutex_;              // Guards the exchanges of the three and `has_news_`.
  std::unique_ptr<GuestImage> finished_;
  std::unique_ptr<GuestImage> shown_;  // The UI thread's.
  bool has_news_ = false;

  std::array<std::unique_ptr<Frame>, 2> frames_;
  size_t next_frame_ = 0;
  std::unique_ptr<Swapchain> swapchain_;
};

}  // namespace qor::ui::vulkan
