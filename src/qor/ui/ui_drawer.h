#pragma once

#include <cstdint>

namespace qor::ui {

class Presenter;

// The frame that user interface is being drawn into. A presenter's backend derives from it to pass
// its command buffers to its immediate drawer.
class UIDrawContext {
 public:
  virtual ~UIDrawContext() = default;

  // Null when somebody other than a presenter shows the frame.
  Presenter* presenter() const { return presenter_; }
  uint32_t render_target_width() const { return width_; }
  uint32_t render_target_height() const { return height_; }

 protected:
  UIDrawContext(Presenter* presenter, uint32_t width, uint32_t height)
      : presenter_(presenter), width_(width), height_(height) {}

 private:
  Presenter* presenter_;
  uint32_t width_;
  uint32_t height_;
};

// A frame that the application shows by its own means.
class AppUIDrawContext final : public UIDrawContext {
 public:
  AppUIDrawContext(uint32_t width, uint32_t height) : UIDrawContext(nullptr, width, height) {}
};

// Something that a presenter draws over the guest's picture, on the UI thread.
class UIDrawer {
 public:
  virtual ~UIDrawer() = default;
  virtual void Draw(UIDrawContext& context) = 0;
};

}  // namespace qor::ui
