/*
 * Defines the key binding flags and turns a set of held keys into a controller state. Setting a
 * flag raises a global version; `Map` compares it with the version it last parsed and rebuilds its
 * bindings when they differ. It then merges the effect of each held binding, which ties the
 * bindings to the table of controls by index.
 */
#include "qor/input/key_map.h"

#include <atomic>

#include "qor/cvar/flag.h"

namespace {

// Starts at 1 while a new `KeyMap` has parsed version 0, so the first `Map` always parses. Atomic
// because a flag may be set on another thread than the one that maps.
constinit std::atomic<uint64_t> g_binds_version = 1;

void OnBindChanged() { ++g_binds_version; }

}  // namespace

#define QOR_DEFINE_PAD_BIND(name, keys, description)                      \
  QOR_DEFINE_STRING(name, keys, "Input/Keybinds/Controller", description, \
                    {.on_change = OnBindChanged})

QOR_DEFINE_PAD_BIND(keybind_a, "Space", "A");
QOR_DEFINE_PAD_BIND(keybind_b, "E", "B");
QOR_DEFINE_PAD_BIND(keybind_x, "R", "X");
QOR_DEFINE_PAD_BIND(keybind_y, "F", "Y");
QOR_DEFINE_PAD_BIND(keybind_left_shoulder, "G", "Left bumper");
QOR_DEFINE_PAD_BIND(keybind_right_shoulder, "Q,WheelUp,WheelDown", "Right bumper");
QOR_DEFINE_PAD_BIND(keybind_left_trigger, "RMB", "Left trigger");
QOR_DEFINE_PAD_BIND(keybind_right_trigger, "LMB", "Right trigger");
QOR_DEFINE_PAD_BIND(keybind_lstick_press, "Shift", "Left stick press");
QOR_DEFINE_PAD_BIND(keybind_rstick_press, "Control", "Right stick press");
QOR_DEFINE_PAD_BIND(keybind_back, "Tab", "Back");
QOR_DEFINE_PAD_BIND(keybind_start, "P", "Start");
QOR_DEFINE_PAD_BIND(keybind_dpad_up, "C", "D-pad up");
QOR_DEFINE_PAD_BIND(keybind_dpad_down, "2", "D-pad down");
QOR_DEFINE_PAD_BIND(keybind_dpad_left, "1", "D-pad left");
QOR_DEFINE_PAD_BIND(keybind_dpad_right, "3", "D-pad right");
QOR_DEFINE_PAD_BIND(keybind_lstick_up, "W", "Left stick up");
QOR_DEFINE_PAD_BIND(keybind_lstick_down, "S", "Left stick down");
QOR_DEFINE_PAD_BIND(keybind_lstick_left, "A", "Left stick left");
QOR_DEFINE_PAD_BIND(keybind_lstick_right, "D", "Left stick right");
QOR_DEFINE_PAD_BIND(keybind_rstick_up, "Up", "Right stick up");
QOR_DEFINE_PAD_BIND(keybind_rstick_down, "Down", "Right stick down");
QOR_DEFINE_PAD_BIND(keybind_rstick_left, "Left", "Right stick left");
QOR_DEFINE_PAD_BIND(keybind_rstick_right, "Right", "Right stick right");

namespace qor::input::mnk {
namespace {

constexpr uint8_t kPulled = 255;
// The lowest int16_t is -32768, but a push goes only to -32767, so that opposite directions add up
// to exactly 0 and not to -1.
constexpr int16_t kPushed = 32767;

// A flag with the keys for one control, and what that control adds to the state while held.
struct PadControl {
  const cvar::Flag<std::string>& flag;
  GamepadState effect;
};

// The order is free, but `Map` relies on binding i having been parsed from row i.
constexpr PadControl kControls[] = {
    {FLAGS_keybind_a, {.buttons = kButtonA}},
    {FLAGS_keybind_b, {.buttons = kButtonB}},
    {FLAGS_keybind_x, {.buttons = kButtonX}},
    {FLAGS_keybind_y, {.buttons = kButtonY}},
    {FLAGS_keybind_left_shoulder, {.buttons = kButtonLeftShoulder}},
    {FLAGS_keybind_right_shoulder, {.buttons = kButtonRightShoulder}},
    {FLAGS_keybind_left_trigger, {.left_trigger = kPulled}},
    {FLAGS_keybind_right_trigger, {.right_trigger = kPulled}},
    {FLAGS_keybind_lstick_press, {.buttons = kButtonLeftStick}},
    {FLAGS_keybind_rstick_press, {.buttons = kButtonRightStick}},
    {FLAGS_keybind_back, {.buttons = kButtonBack}},
    {FLAGS_keybind_start, {.buttons = kButtonStart}},
    {FLAGS_keybind_dpad_up, {.buttons = kButtonDpadUp}},
    {FLAGS_keybind_dpad_down, {.buttons = kButtonDpadDown}},
    {FLAGS_keybind_dpad_left, {.buttons = kButtonDpadLeft}},
    {FLAGS_keybind_dpad_right, {.buttons = kButtonDpadRight}},
    {FLAGS_keybind_lstick_up, {.thumb_ly = kPushed}},
    {FLAGS_keybind_lstick_down, {.thumb_ly = -kPushed}},
    {FLAGS_keybind_lstick_left, {.thumb_lx = -kPushed}},
    {FLAGS_keybind_lstick_right, {.thumb_lx = kPushed}},
    {FLAGS_keybind_rstick_up, {.thumb_ry = kPushed}},
    {FLAGS_keybind_rstick_down, {.thumb_ry = -kPushed}},
    {FLAGS_keybind_rstick_left, {.thumb_rx = -kPushed}},
    {FLAGS_keybind_rstick_right, {.thumb_rx = kPushed}},
};

}  // namespace

GamepadState KeyMap::Map(const ui::KeySet& down) {
  if (const uint64_t version = g_binds_version; version != parsed_version_) {
    // The version is stored as it was before the flags are read. If one changes during the
    // parsing, the counter moves past the stored value and the next call parses again.
    parsed_version_ = version;
    bindings_.clear();
    for (const PadControl& control : kControls) bindings_.emplace_back(control.flag.Get());
  }
  GamepadState state;
  if (down.empty()) return state;
  for (size_t i = 0; i < bindings_.size(); ++i) {
    // With the default keys, Space and W give `kButtonA` and a `thumb_ly` of 32767; adding S
    // brings `thumb_ly` back to 0. W and D together push both axes fully, as nothing limits the
    // stick to a circle.
    if (bindings_[i].IsHeld(down)) state = Merge(state, kControls[i].effect);
  }
  return state;
}

}  // namespace qor::input::mnk
