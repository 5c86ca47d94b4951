#pragma once

#include "prismark/gfx/swap_chain.h"
#include "tests/support/gfx/gfx_test.h"

struct _XDisplay;

namespace test {

// A bare, shown window on the test's X server (option WINDOW). It must outlive its swap chain.
class X11Window {
 public:
  X11Window(uint32_t width, uint32_t height);
  X11Window(const X11Window&) = delete;
  X11Window& operator=(const X11Window&) = delete;
  ~X11Window();

  gfx::NativeWindow native() const { return {.display = display_, .x11_window = window_}; }
  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }

  void Resize(uint32_t width, uint32_t height);
  void SetShown(bool shown);
  // What the server shows in the window, with an alpha of 255.
  Image<Rgba8> Grab() const;

 private:
  _XDisplay* display_;
  uint32_t window_;
  uint32_t width_, height_;
};

}  // namespace test
