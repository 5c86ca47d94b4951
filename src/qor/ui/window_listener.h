// What a window tells its listeners, on the UI thread. Positions and sizes are physical pixels.
#pragma once

#include <cstdint>

#include "qor/ui/virtual_key.h"

namespace qor::ui {

struct InputEvent {
  // Set by a listener to keep a press, character, move or notch from the listeners after it.
  // Releases reach every listener.
  bool handled = false;
};

struct KeyEvent : InputEvent {
  VirtualKey key = VirtualKey::kNone;
  // The key was already down: the event is the keyboard's auto-repeat.
  bool repeat = false;
  // In `OnKeyChar`, the typed code point.
  char32_t character = 0;
};

struct MouseEvent : InputEvent {
  static constexpr int32_t kWheelNotch = 120;

  // In `OnMouseDown` and `OnMouseUp`.
  VirtualKey button = VirtualKey::kNone;
  // Without meaning while the window has captured the mouse.
  float x = 0;
  float y = 0;
  // In `OnMouseMove`, the motion since the last event.
  float relative_x = 0;
  float relative_y = 0;
  // In `OnMouseWheel`, whole notches times `kWheelNotch`; positive is away from the user.
  int32_t wheel = 0;
};

// Touches also arrive as the events of the left mouse button.
struct TouchEvent : InputEvent {
  enum class Action { kDown, kMove, kUp };

  Action action = Action::kDown;
  uint64_t finger = 0;
  float x = 0;
  float y = 0;
};

class WindowInputListener {
 public:
  virtual ~WindowInputListener() = default;

  virtual void OnKeyDown(KeyEvent&) {}
  virtual void OnKeyUp(KeyEvent&) {}
  // Only while the window's text input is on.
  virtual void OnKeyChar(KeyEvent&) {}
  virtual void OnMouseDown(MouseEvent&) {}
  virtual void OnMouseMove(MouseEvent&) {}
  virtual void OnMouseUp(MouseEvent&) {}
  virtual void OnMouseWheel(MouseEvent&) {}
  virtual void OnTouchEvent(TouchEvent&) {}
};

class WindowListener {
 public:
  virtual ~WindowListener() = default;

  // The window is still open. It must not be destroyed from here.
  virtual void OnClosing() {}
  virtual void OnResize() {}
  virtual void OnDpiChanged() {}
  // Whatever is held when the focus goes is released to the input listeners.
  virtual void OnFocusChanged(bool focused) {}
};

}  // namespace qor::ui
