/*
 * Hands the state of a pad to the guest and the guest's vibration speeds to the input system. Both
 * calls treat a runtime without an input system like a pad that is not connected.
 */
#include "qor/input/input_system.h"
#include "qor/kernel/abi/exports.h"
#include "qor/kernel/guest_access.h"
#include "qor/system/kernel_state.h"
#include "qor/system/runtime.h"

namespace qor::kernel::exports {
namespace {

input::InputSystem* Input() { return system::kernel_state()->runtime()->input_system(); }

InputState ToGuest(const input::InputState& state) {
  const input::GamepadState& pad = state.gamepad;
  return {state.packet_number,
          {pad.buttons, pad.left_trigger, pad.right_trigger, pad.thumb_lx, pad.thumb_ly,
           pad.thumb_rx, pad.thumb_ry}};
}

}  // namespace

// The state may be null, which leaves a plain test for a connected pad. One that cannot be written
// gives kInvalidParameter whether or not the pad is there.
Result XamInputGetState(uint32_t user, uint32_t, Ptr<InputState> state) {
  const auto current = Input() ? Input()->GetState(user) : std::nullopt;
  // A missing pad reads as an untouched one, so that nothing stays held when it is unplugged.
  if (!StoreIfWanted(state, ToGuest(current.value_or(input::InputState{})))) {
    return Result::kInvalidParameter;
  }
  return current ? Result::kSuccess : Result::kDeviceNotConnected;
}

Result XamInputSetState(uint32_t user, uint32_t, Ptr<const Vibration> vibration) {
  // Unlike the state above, this record is required: a null pointer fails the load.
  const auto speeds = Load(vibration);
  if (!speeds) return Result::kInvalidParameter;
  const bool connected =
      Input() && Input()->SetVibration(user, speeds->left_motor, speeds->right_motor);
  return connected ? Result::kSuccess : Result::kDeviceNotConnected;
}

}  // namespace qor::kernel::exports
