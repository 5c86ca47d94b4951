#pragma once

#include <mutex>

#include "qor/input/gamepad_state.h"
#include "qor/input/key_map.h"
#include "qor/ui/window_listener.h"

namespace qor::ui {
class Window;
}

namespace qor::input::mnk {

// Listens to a window and makes a controller of its keyboard and mouse while `mnk_mode` is on.
// Made and destroyed on the UI thread; one at a time.
class KeyboardPad final : public ui::WindowInputListener {
 public:
  explicit KeyboardPad(ui::Window& window);
  ~KeyboardPad() override;

  // The state since the previous read: a key that came and went in between counts as held, and the
  // mouse's motion is the right stick. Reading is what play means here, so it also captures the
  // mouse. One thread at a time.
  GamepadState Read();

  void OnKeyDown(ui::KeyEvent& event) override;
  void OnKeyUp(ui::KeyEvent& event) override;
  void OnMouseDown(ui::MouseEvent& event) override;
  void OnMouseMove(ui::MouseEvent& event) override;
  void OnMouseUp(ui::MouseEvent& event) override;

 private:
  void SetKey(ui::VirtualKey key, bool down);

  ui::Window& window_;
  KeyMap key_map_;

  std::mutex mutex_;
  ui::KeySet held_;
  ui::KeySet pressed_since_read_;
  double motion_x_ = 0;
  double motion_y_ = 0;
};

}  // namespace qor::input::mnk
