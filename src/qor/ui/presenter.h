#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "qor/ui/immediate_drawer.h"
#include "qor/ui/ui_drawer.h"

namespace qor::ui {

class Window;

// The largest rectangle of the shape `aspect_x` : `aspect_y` that fits the target, centred.
PixelRect Letterbox(uint32_t aspect_x, uint32_t aspect_y, uint32_t target_width,
                    uint32_t target_height);

// Keeps the guest's newest picture and shows it in a window (see `Window::SetPresenter`), with the
// user interface over it. It takes pictures all the same while it has no window. Everything but
// `RefreshGuestOutput` and `CaptureGuestOutput` belongs to the UI thread.
class Presenter {
 public:
  // The backend derives from this to name the image that the refresher fills.
  class GuestOutputRefreshContext {
   public:
    // Says that the picture carries no more than 8 bits a channel.
    void SetIs8bpc(bool is_8bpc) { is_8bpc_ = is_8bpc; }
    bool is_8bpc() const { return is_8bpc_; }

   protected:
    GuestOutputRefreshContext() = default;
    ~GuestOutputRefreshContext() = default;

   private:
    bool is_8bpc_ = false;
  };
  // Submits the work that writes the image before it returns true. False keeps the last picture.
  using Refresher = std::function<bool(GuestOutputRefreshContext&)>;

  struct GuestPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    bool is_8bpc = false;
    // Top row first; red in bits 0-9, green in 10-19, blue in 20-29.
    std::vector<uint32_t> texels;
  };

  virtual ~Presenter() = default;

  // Replaces the guest's picture with one of `width` x `height`, shown in the shape of the guest's
  // screen. Calls `refresher` at most once, before returning, and tells whether it made a picture.
  // From one thread at a time.
  bool RefreshGuestOutput(uint32_t width, uint32_t height, uint32_t screen_width,
                          uint32_t screen_height, const Refresher& refresher);
  // Reads the newest picture back; empty before the first. Any thread.
  virtual std::optional<GuestPicture> CaptureGuestOutput() = 0;

  // Null removes it.
  void SetUIDrawer(UIDrawer* drawer);
  // Whether the window that it was given has a surface that its pictures can be shown on. UI
  // thread.
  virtual bool ShowsWindow() const = 0;

 protected:
  struct GuestOutputSize {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t screen_width = 0;
    uint32_t screen_height = 0;
  };

  // The backend's destructor calls this first.
  void LeaveWindow();
  UIDrawer* ui_drawer() const { return ui_drawer_; }

  virtual bool RefreshImage(const GuestOutputSize& size, const Refresher& refresher) = 0;
  virtual void ConnectSurface(Window& window) = 0;
  // Leaves the window free for another swap chain.
  virtual void DisconnectSurface() = 0;
  // False when the frame was not shown and another attempt may succeed.
  virtual bool PaintAndPresent(uint32_t width, uint32_t height) = 0;

 private:
  friend class Window;

  void SetWindow(Window* window);

  // Only the UI thread writes `window_`; the lock is for the refreshing thread's reads.
  std::mutex window_mutex_;
  Window* window_ = nullptr;
  UIDrawer* ui_drawer_ = nullptr;
};

}  // namespace qor::ui
