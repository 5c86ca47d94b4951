/*
 * Places the guest's picture in a target and connects a presenter to its window. A refresh has the
 * backend make the picture, then asks the window to repaint. The window pointer changes under a
 * lock that the refresh also takes.
 */
#include "qor/ui/presenter.h"

#include "qor/ui/window.h"

namespace qor::ui {

PixelRect Letterbox(uint32_t aspect_x, uint32_t aspect_y, uint32_t target_width,
                    uint32_t target_height) {
  // In 64 bits the products below cannot overflow. A 16:9 picture in 1920 x 1200 keeps its width
  // and gets height (1920 * 9 + 8) / 16 = 1080, with 60 rows above it. A zero aspect fills the
  // target.
  uint64_t width = target_width;
  uint64_t height = target_height;
  if (aspect_x != 0 && aspect_y != 0) {
    if (width * aspect_y > height * aspect_x) {
      width = (height * aspect_x + aspect_y / 2) / aspect_y;
    } else {
      height = (width * aspect_y + aspect_x / 2) / aspect_x;
    }
  }
  return {static_cast<uint32_t>((target_width - width) / 2),
          static_cast<uint32_t>((target_height - height) / 2), static_cast<uint32_t>(width),
          static_cast<uint32_t>(height)};
}

bool Presenter::RefreshGuestOutput(uint32_t width, uint32_t height, uint32_t screen_width,
                                   uint32_t screen_height, const Refresher& refresher) {
  if (width == 0 || height == 0) return false;
  if (!RefreshImage({width, height, screen_width, screen_height}, refresher)) return false;
  // Held through the request, so `SetWindow` cannot replace the window meanwhile.
  std::lock_guard lock(window_mutex_);
  if (window_) window_->RequestPaint();
  return true;
}

void Presenter::SetUIDrawer(UIDrawer* drawer) {
  ui_drawer_ = drawer;
  if (window_) window_->RequestPaint();
}

void Presenter::LeaveWindow() {
  if (window_) window_->SetPresenter(nullptr);
}

void Presenter::SetWindow(Window* window) {
  // The old surface goes while `window_` still names its window.
  if (window_) DisconnectSurface();
  {
    std::lock_guard lock(window_mutex_);
    window_ = window;
  }
  if (window_) ConnectSurface(*window_);
}

}  // namespace qor::ui
