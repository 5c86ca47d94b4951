/*
 * Gathers a window's key and mouse events and hands them over as one controller state per read.
 * Events add to the pad's own state under `mutex_`; `Read` takes that out, maps the keys and
 * publishes them in `g_shared`, where the free functions find them without needing the pad. The
 * mouse look switch goes the other way through `g_shared` and decides at each read whether the
 * mouse is captured.
 */
#include "qor/input/keyboard_pad.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "qor/input/flags.h"
#include "qor/input/mnk.h"
#include "qor/ui/window.h"

namespace qor::input::mnk {
namespace {

// After everything else that listens, so that what a dialog takes never reaches the game.
constexpr int kInputPriority = 0;
// At sensitivity 1, 10 counts between two reads give 2000, and 164 or more reach the limit of
// 32767.
constexpr double kStickPerCount = 200;

// What the free functions share with the living pad.
struct Shared {
  std::mutex mutex;
  ui::Window* window = nullptr;
  bool mouse_look = true;
  GamepadState last_keys;
};
constinit Shared g_shared;

GamepadState LastKeys() {
  std::lock_guard lock(g_shared.mutex);
  return g_shared.last_keys;
}

int16_t StickFromMotion(double counts) {
  const double value = counts * FLAGS_mnk_sensitivity.Get() * kStickPerCount;
  // Converting a NaN to an integer is undefined, and clamping would not remove it.
  if (!std::isfinite(value)) return 0;
  return static_cast<int16_t>(std::clamp<double>(value, -INT16_MAX, INT16_MAX));
}

}  // namespace

uint16_t LastKeyButtons() { return LastKeys().buttons; }

uint8_t LastKeyTrigger(bool right) {
  return right ? LastKeys().right_trigger : LastKeys().left_trigger;
}

int16_t LastKeyLeftStick(bool y_axis) { return y_axis ? LastKeys().thumb_ly : LastKeys().thumb_lx; }

bool IsMouseLookActive() {
  std::lock_guard lock(g_shared.mutex);
  return g_shared.mouse_look;
}

void SetMouseLookActive(bool active) {
  std::lock_guard lock(g_shared.mutex);
  g_shared.mouse_look = active;
  // A menu needs its pointer even while the game is too busy to read its controller.
  if (!active && g_shared.window) g_shared.window->SetMouseCaptured(false);
}

KeyboardPad::KeyboardPad(ui::Window& window) : window_(window) {
  window_.AddInputListener(this, kInputPriority);
  std::lock_guard lock(g_shared.mutex);
  g_shared.window = &window_;
}

KeyboardPad::~KeyboardPad() {
  window_.RemoveInputListener(this);
  window_.SetMouseCaptured(false);
  std::lock_guard lock(g_shared.mutex);
  // After this, `SetMouseLookActive` can no longer reach a window that may be about to go.
  g_shared.window = nullptr;
  g_shared.last_keys = {};
}

GamepadState KeyboardPad::Read() {
  ui::KeySet down;
  GamepadState mouse;
  {
    std::lock_guard lock(mutex_);
    // Adds keys already released again, so a tap shorter than the gap between reads is seen once.
    down = std::exchange(pressed_since_read_, {});
    down |= held_;
    mouse.thumb_rx = StickFromMotion(std::exchange(motion_x_, 0));
    // Mouse motion counts downwards, the stick upwards. Motion is taken out even when it goes
    // unused, so it cannot pile up into a jump later.
    mouse.thumb_ry = StickFromMotion(-std::exchange(motion_y_, 0));
  }
  const bool enabled = FLAGS_mnk_mode.Get();
  const GamepadState keys = enabled ? key_map_.Map(down) : GamepadState{};

  std::lock_guard lock(g_shared.mutex);
  g_shared.last_keys = keys;
  const bool owns_mouse = enabled && g_shared.mouse_look;
  // Done under the lock, so that a menu freeing the mouse meanwhile is not overruled by an
  // outdated `owns_mouse`.
  window_.SetMouseCaptured(owns_mouse);
  return owns_mouse && FLAGS_mnk_mouse.Get() ? Merge(keys, mouse) : keys;
}

void KeyboardPad::OnKeyDown(ui::KeyEvent& event) {
  // A repeat of a press that a dialog took must not turn into a press for the game.
  if (!event.repeat) SetKey(event.key, true);
}

void KeyboardPad::OnKeyUp(ui::KeyEvent& event) { SetKey(event.key, false); }

void KeyboardPad::OnMouseDown(ui::MouseEvent& event) {
  if (IsMouseLookActive()) SetKey(event.button, true);
}

void KeyboardPad::OnMouseMove(ui::MouseEvent& event) {
  if (!window_.IsMouseCaptured() || !window_.HasFocus()) return;
  std::lock_guard lock(mutex_);
  motion_x_ += event.relative_x;
  motion_y_ += event.relative_y;
}

// Unlike a press, a release counts even without mouse look; otherwise a button held while a menu
// opens would stay down.
void KeyboardPad::OnMouseUp(ui::MouseEvent& event) { SetKey(event.button, false); }

void KeyboardPad::SetKey(ui::VirtualKey key, bool down) {
  std::lock_guard lock(mutex_);
  held_.Set(key, down);
  // A release leaves this set alone; only `Read` empties it.
  if (down) pressed_since_read_.Set(key);
}

}  // namespace qor::input::mnk
