#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "qor/input/gamepad_state.h"

namespace qor::ui {
class Window;
}

namespace qor::input {

class Gamepads;
namespace mnk {
class KeyboardPad;
}

// The guest's four controllers: the host's pads in the order they were plugged in, with keyboard
// and mouse merged into the first. Made, attached and destroyed on the UI thread, whose message
// loop keeps the pads current; the other operations are for any thread.
class InputSystem {
 public:
  InputSystem();
  ~InputSystem();

  // Takes keyboard and mouse from `window`, which outlives the attachment. Null detaches.
  void AttachWindow(ui::Window* window);

  bool IsConnected(uint32_t user_index);
  // Empty when that user has no controller.
  std::optional<InputState> GetState(uint32_t user_index);
  // The motors keep their speeds until the next call. False when that user has no controller.
  bool SetVibration(uint32_t user_index, uint16_t left_motor, uint16_t right_motor);

 private:
  bool HasKeyboard(uint32_t user_index) const;

  std::mutex mutex_;
  std::unique_ptr<Gamepads> gamepads_;
  std::unique_ptr<mnk::KeyboardPad> keyboard_;
  std::array<InputState, kMaxUsers> last_states_;
};

}  // namespace qor::input
