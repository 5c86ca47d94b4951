/*
 * Edits one pad reading in a fixed order: seat keys are merged, buttons and triggers are remapped
 * as one bit mask, the aim toggle is applied, and the triggers are written back. The sticks are
 * then shaped and, in some seats, the right one is slowed. The remap table and the toggle's memory
 * persist between readings in g_edit.
 */
#include "varnok/input/pad/controller_settings.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>

#include "qor/base/clock.h"
#include "qor/input/gamepad_state.h"
#include "qor/input/mnk.h"
#include "qor/logging/log.h"
#include "varnok/input/flags/remap.h"
#include "varnok/input/pad/stick_response.h"
#include "varnok/input/seat/seat_record.h"

namespace varnok {
namespace {

using namespace std::chrono_literals;
using qor::Clock;
using qor::kernel::Gamepad;
namespace mnk = qor::input::mnk;

// The remap settings are parsed again at most this often, not at each pad read.
constexpr auto kRemapLife = 500ms;
constexpr uint8_t kTriggerPressed = 31;
constexpr uint8_t kTriggerFull = 255;
// Positions of the triggers' own entries in the remap table.
constexpr size_t kLeftTriggerInput = 6;
constexpr size_t kRightTriggerInput = 7;

// The pad's read and edit run on one thread, so this state needs no lock.
struct EditState {
  Remap remap{};
  std::optional<Clock::time_point> remap_read_at;
  // The remapped trigger at the previous edit, which tells a new press from a held one.
  bool aim_was_down = false;
  bool aim_raised = false;
  bool aim_from_key = false;
};

EditState g_edit;

double Axis(int16_t value) { return value / 32767.0; }

int16_t ToAxis(double value) {
  // NaN would pass through the clamp, and converting it to an integer is undefined.
  if (!std::isfinite(value)) return 0;
  return static_cast<int16_t>(std::clamp(std::round(value * 32767.0), -32768.0, 32767.0));
}

int16_t Saturated(int value) { return static_cast<int16_t>(std::clamp(value, -32768, 32767)); }

// In a seat, the keys bound to the left stick's vertical and the left trigger press the buttons
// that the game's vehicles want.
void MergeSeatedKeys(Gamepad& pad) {
  const int16_t key_y = mnk::LastKeyLeftStick(/*y_axis=*/true);
  const uint8_t key_trigger = mnk::LastKeyTrigger(/*right=*/false);
  if (key_y == 0 && key_trigger == 0) return;
  uint16_t buttons = pad.buttons;
  if (key_trigger != 0) {
    buttons |= qor::input::kButtonRightShoulder;
    // Must precede the next test: with both keys held, the trigger key's pull is cleared and the
    // upward key then sets the trigger to full.
    pad.left_trigger = 0;
  }
  if (key_y > 0) pad.left_trigger = kTriggerFull;
  // Subtracts the key's deflection from the stick, in int because the difference can exceed 16
  // bits.
  pad.left_y = Saturated(int{pad.left_y} - key_y);
  if (key_y < 0) buttons |= qor::input::kButtonLeftShoulder;
  pad.buttons = buttons;
}

uint32_t InputMask(const Gamepad& pad) {
  return uint32_t{pad.buttons} | (pad.left_trigger >= kTriggerPressed ? kLeftTriggerBit : 0) |
         (pad.right_trigger >= kTriggerPressed ? kRightTriggerBit : 0);
}

const Remap& RemapTable() {
  const Clock::time_point now = Clock::now();
  if (!g_edit.remap_read_at || now - *g_edit.remap_read_at >= kRemapLife) {
    g_edit.remap = ReadRemap();
    g_edit.remap_read_at = now;
  }
  return g_edit.remap;
}

// Returns whether the aim is held by toggling.
bool ToggleAim(uint32_t& out, bool seated) {
  const bool is_down = out & kLeftTriggerBit;
  const bool is_fresh = is_down && !g_edit.aim_was_down;
  // The source is settled when a press begins and kept while it lasts, so the choice between the
  // two toggle settings does not change in mid-press.
  if (is_fresh) g_edit.aim_from_key = mnk::LastKeyTrigger(/*right=*/false) >= kTriggerPressed;
  g_edit.aim_was_down = is_down;
  const bool toggles =
      !seated && (g_edit.aim_from_key ? FLAGS_vn_mouse_toggle_aim : FLAGS_vn_toggle_aim).Get();
  if (!toggles) {
    g_edit.aim_raised = false;
    return false;
  }
  if (is_fresh) {
    g_edit.aim_raised = !g_edit.aim_raised;
    QOR_LOG_INFO("VN aim: toggled {} by the {}", g_edit.aim_raised ? "up" : "down",
                 g_edit.aim_from_key ? "keyboard or mouse" : "controller");
  }
  // The latch replaces the real trigger. The first press raises the aim, its release changes
  // nothing, and the second press lowers it.
  out = (out & ~kLeftTriggerBit) | (g_edit.aim_raised ? kLeftTriggerBit : 0);
  return true;
}

// A trigger keeps its own value only where it presses itself; what else presses it presses it
// fully.
uint8_t TriggerValue(uint8_t incoming, bool is_pressed, bool keeps_own) {
  if (!is_pressed) return 0;
  return keeps_own ? incoming : kTriggerFull;
}

void WriteTriggers(Gamepad& pad, uint32_t in, uint32_t out, const Remap& remap, bool toggled) {
  // The analogue value survives only if the trigger is mapped to itself, is pressed and is not
  // toggled. A toggled aim gives 255 even after the finger has left the trigger.
  pad.left_trigger = TriggerValue(
      pad.left_trigger, out & kLeftTriggerBit,
      (in & kLeftTriggerBit) && !toggled && remap[kLeftTriggerInput] == kLeftTriggerBit);
  pad.right_trigger =
      TriggerValue(pad.right_trigger, out & kRightTriggerBit,
                   (in & kRightTriggerBit) && remap[kRightTriggerInput] == kRightTriggerBit);
}

void ShapeSticks(Gamepad& pad) {
  const double zone = FLAGS_vn_deadzone.Get();
  // The setting is a percentage: 40, the highest, becomes 0.4.
  const double dead_zone = qor::cvar::Bounded(zone, 0, 40) / 100;
  const bool modern = FLAGS_vn_camera_modern.Get();
  const Stick left = LeftStickResponse({Axis(pad.left_x), Axis(pad.left_y)}, dead_zone, modern);
  // Inversion follows the shaping, so it does not affect the dead zone.
  pad.left_x = ToAxis(FLAGS_vn_invert_ls_x.Get() ? -left.x : left.x);
  pad.left_y = ToAxis(FLAGS_vn_invert_ls_y.Get() ? -left.y : left.y);
  const Stick right = RightStickResponse({Axis(pad.right_x), Axis(pad.right_y)}, dead_zone, modern);
  pad.right_x = ToAxis(FLAGS_vn_invert_rs_x.Get() ? -right.x : right.x);
  pad.right_y = ToAxis(FLAGS_vn_invert_rs_y.Get() ? -right.y : right.y);
}

// Gains above 1 are the camera hook's to apply.
void LowerSeatedGain(Gamepad& pad) {
  const double gain = VehicleCameraGain();
  // Also leaves when the gain is 0, which means no suitable seat, not a still camera. Factors
  // below 1 cannot push the result out of 16 bits.
  if (!(gain > 0 && gain < 1)) return;
  pad.right_x = static_cast<int16_t>(std::round(pad.right_x * gain));
  pad.right_y = static_cast<int16_t>(std::round(pad.right_y * gain));
}

}  // namespace

void ApplyControllerSettings(Gamepad& pad, bool idle, bool seated) {
  if (idle) {
    // Forgets a raised aim, so it does not come back by itself when the pad is the player's again.
    g_edit.aim_was_down = g_edit.aim_raised = false;
    return;
  }
  // Comes before the mask is built, so the buttons pressed here go through the remap table too.
  if (seated) MergeSeatedKeys(pad);
  const uint32_t in = InputMask(pad);
  const Remap& remap = RemapTable();
  uint32_t out = Remapped(remap, in);
  // Drops a toggled aim on foot. ToggleAim still records a held trigger afterwards, so one that is
  // down on leaving the seat is not taken for a new press.
  if (seated) g_edit.aim_was_down = g_edit.aim_raised = false;
  const bool toggled = ToggleAim(out, seated);
  pad.buttons = static_cast<uint16_t>(out);
  WriteTriggers(pad, in, out, remap, toggled);
  ShapeSticks(pad);
  if (seated) LowerSeatedGain(pad);
}

double VehicleCameraGain() {
  const std::optional<SeatInfo> seat = LocalSeat();
  if (!seat || (seat->kind != SeatKind::kDriver && seat->kind != SeatKind::kGunner)) return 0;
  const double percent = FLAGS_vn_vehicle_camera_sensitivity.Get();
  return qor::cvar::Bounded(percent, 25, 300) / 100;
}

}  // namespace varnok
