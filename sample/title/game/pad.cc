/*
 * Turns raw pad readings into two views: presses for the menus, which last until the next read,
 * and a Pad for the ticks. ReadPad has to run before either is up to date. Frames and ticks keep
 * different paces, so `tapped` carries a short press over to the next tick, while `swallowed`
 * keeps buttons held across a change of screen out of the ticks.
 */
#include "sample/title/game/pad.h"

#include "sample/maths/maths.h"
#include "sample/title/base/options.h"
#include "sample/title/base/report.h"

namespace sample {
namespace {

kernel::InputState state;
uint16_t menu_buttons = 0;
uint16_t pressed = 0;
uint16_t tapped = 0;
uint16_t swallowed = 0;
uint16_t motor_speed = 0;

float Axis(int16_t value) {
  constexpr float kDeadZone = 0.12f;
  // Stretches what lies past the dead zone to the full range, so there is no jump at its edge:
  // 20000 is 0.61 of the way and gives (0.61 - 0.12) / 0.88, about 0.56. Saturate also holds
  // -32768 at -1.
  const float push = Saturate((Abs(value / 32767.0f) - kDeadZone) / (1 - kDeadZone));
  return value < 0 ? -push : push;
}

Pad ToPad(const kernel::Gamepad& pad, uint16_t buttons) {
  return {buttons,          pad.left_trigger / 255.0f, pad.right_trigger / 255.0f, Axis(pad.left_x),
          Axis(pad.left_y), Axis(pad.right_x),         Axis(pad.right_y)};
}

uint16_t StickAsButtons(const kernel::Gamepad& pad) {
  constexpr int16_t kPushed = 20000;
  return (pad.left_y > kPushed ? kButtonDpadUp : 0) |
         (pad.left_y < -kPushed ? kButtonDpadDown : 0) |
         (pad.left_x < -kPushed ? kButtonDpadLeft : 0) |
         (pad.left_x > kPushed ? kButtonDpadRight : 0);
}

void ReportPad(const kernel::Gamepad& pad) {
  Report("pad ", Hex{pad.buttons}, " triggers ", uint32_t{pad.left_trigger}, ' ',
         uint32_t{pad.right_trigger}, " left ", int32_t{pad.left_x}, ' ', int32_t{pad.left_y},
         " right ", int32_t{pad.right_x}, ' ', int32_t{pad.right_y});
}

}  // namespace

void ReadPad() {
  kernel::InputState read{};
  XamInputGetState(0, 0, &read);
  pressed = 0;
  // An unchanged packet means that nothing moved, so held buttons stay in menu_buttons and
  // `pressed` stays 0.
  if (read.packet_number == state.packet_number) return;
  state = read;
  if (Option("report_pad")) ReportPad(state.gamepad);
  const uint16_t buttons = state.gamepad.buttons | StickAsButtons(state.gamepad);
  pressed = buttons & ~menu_buttons;
  menu_buttons = buttons;
  // A swallowed button counts again once a read has found it up.
  swallowed &= state.gamepad.buttons;
  tapped |= pressed & state.gamepad.buttons;
}

bool WasPressed(uint16_t buttons) { return pressed & buttons; }

Pad TakeTickPad() {
  const uint16_t buttons = (state.gamepad.buttons | tapped) & ~swallowed;
  tapped = 0;
  return ToPad(state.gamepad, buttons);
}

bool PadIsStill() {
  const Pad pad = ToPad(state.gamepad, state.gamepad.buttons);
  return pad.buttons == 0 && pad.left_trigger == 0 && pad.right_trigger == 0 && pad.left_x == 0 &&
         pad.left_y == 0 && pad.right_x == 0 && pad.right_y == 0;
}

void SwallowButtons() {
  swallowed = state.gamepad.buttons;
  tapped = 0;
}

void Rumble(float strength) {
  // Full strength gives 40000, which fits in 16 bits; a strength of 1.64 would not.
  const uint16_t speed = strength * 40000;
  if (speed == motor_speed) return;
  motor_speed = speed;
  const kernel::Vibration vibration{speed, static_cast<uint16_t>(speed / 2)};
  XamInputSetState(0, 0, &vibration);
}

}  // namespace sample
