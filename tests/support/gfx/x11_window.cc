/*
 * Opens an X connection of its own with one plain window, and reads the window's picture back as
 * RGBA. Changes of size and visibility end in XSync, so the server has handled the request before
 * the call returns.
 */
#include "tests/support/gfx/x11_window.h"

#include "qor/logging/log.h"

// Last, because its macros take common words.
#include <X11/Xutil.h>

namespace test {

X11Window::X11Window(uint32_t width, uint32_t height) : width_(width), height_(height) {
  // Has to precede the other Xlib calls, so that several threads can share the display.
  XInitThreads();
  display_ = XOpenDisplay(nullptr);
  if (!display_) qor::FatalError("no X server");
  window_ =
      XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, width, height, 0, 0, 0);
  SetShown(true);
}

// Closing the connection destroys the window with it.
X11Window::~X11Window() { XCloseDisplay(display_); }

void X11Window::Resize(uint32_t width, uint32_t height) {
  width_ = width;
  height_ = height;
  XResizeWindow(display_, window_, width, height);
  XSync(display_, False);
}

void X11Window::SetShown(bool shown) {
  shown ? XMapWindow(display_, window_) : XUnmapWindow(display_, window_);
  XSync(display_, False);
}

Image<Rgba8> X11Window::Grab() const {
  // The X server refuses this for a window that is not viewable, so it must be shown first.
  XImage* grabbed = XGetImage(display_, window_, 0, 0, width_, height_, AllPlanes, ZPixmap);
  Image<Rgba8> image(width_, height_, [grabbed](uint32_t x, uint32_t y) {
    // Red is taken from bits 16 to 23, green from 8 to 15 and blue from 0 to 7: 0xFF8000 gives
    // 255, 128, 0.
    const unsigned long pixel = XGetPixel(grabbed, x, y);
    return Rgba8{static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8),
                 static_cast<uint8_t>(pixel), 255};
  });
  XDestroyImage(grabbed);
  return image;
}

}  // namespace test
