/*
 * Answers the guest's controller calls by combining the pad in a user's slot with the keyboard,
 * which belongs to user 0. One mutex covers both sources and the last states, so calls from
 * several threads take turns.
 */
#include "qor/input/input_system.h"

#include "qor/input/flags.h"
#include "qor/input/gamepads.h"
#include "qor/input/keyboard_pad.h"

namespace qor::input {

InputSystem::InputSystem() : gamepads_(std::make_unique<Gamepads>()) {}

InputSystem::~InputSystem() = default;

void InputSystem::AttachWindow(ui::Window* window) {
  std::lock_guard lock(mutex_);
  // The old pad must be gone before the new one is made: its destructor clears the shared window
  // pointer that the new constructor sets.
  keyboard_.reset();
  if (window) keyboard_ = std::make_unique<mnk::KeyboardPad>(*window);
}

bool InputSystem::IsConnected(uint32_t user_index) {
  std::lock_guard lock(mutex_);
  return gamepads_->IsConnected(user_index) || HasKeyboard(user_index);
}

std::optional<InputState> InputSystem::GetState(uint32_t user_index) {
  std::lock_guard lock(mutex_);
  const std::optional<GamepadState> pad = gamepads_->Read(user_index);
  // Read even while keyboard mode is off, which is how it learns to let the mouse go.
  const GamepadState keys = user_index == 0 && keyboard_ ? keyboard_->Read() : GamepadState{};
  if (!pad && !HasKeyboard(user_index)) return {};

  const GamepadState state = Merge(pad.value_or(GamepadState{}), keys);
  // The index is within range here, since a user above 3 has neither pad nor keyboard and has
  // already returned.
  InputState& last = last_states_[user_index];
  if (state != last.gamepad) last = {last.packet_number + 1, state};
  return last;
}

bool InputSystem::SetVibration(uint32_t user_index, uint16_t left_motor, uint16_t right_motor) {
  std::lock_guard lock(mutex_);
  // The keyboard has no motors, but counts as a controller that took the call.
  return gamepads_->Rumble(user_index, left_motor, right_motor) || HasKeyboard(user_index);
}

bool InputSystem::HasKeyboard(uint32_t user_index) const {
  return user_index == 0 && keyboard_ && FLAGS_mnk_mode.Get();
}

}  // namespace qor::input
