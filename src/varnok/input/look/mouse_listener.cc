// The window's mouse, on the UI thread, and the wheel's pulses of the pad's buttons.
#include <array>
#include <cmath>
#include <mutex>
#include <string>

#include "qor/cvar/registry.h"
#include "qor/input/gamepad_state.h"
#include "qor/ui/window.h"
#include "varnok/input/deploy/spawn_mouse.h"
#include "varnok/input/look/look_state.h"
#include "varnok/input/look/mouse_look.h"
#include "varnok/input/pad/button_pulses.h"
#include "varnok/menu/api/menu_api.h"
#include "varnok/online/comms/state/chat_state.h"

namespace varnok {
namespace {

constexpr int kListenerPriority = 1000;
constexpr int kPulseMilliseconds = 120;
constexpr float kCountsOfUse = 2;
constexpr uint64_t kOnFootFrames = 4;

// The mouse, to the game, is either of no use or a stick.
bool GameTakesMouse() { return MouseInUse() && !GameMenuOpen() && !comms::Typing(); }

struct WheelBind {
  const char* flag;
  uint16_t button;
};

constexpr std::array<WheelBind, 14> kWheelBinds{{
    {"keybind_a", qor::input::kButtonA},
    {"keybind_b", qor::input::kButtonB},
    {"keybind_x", qor::input::kButtonX},
    {"keybind_y", qor::input::kButtonY},
    {"keybind_left_shoulder", qor::input::kButtonLeftShoulder},
    {"keybind_right_shoulder", qor::input::kButtonRightShoulder},
    {"keybind_lstick_press", qor::input::kButtonLeftStick},
    {"keybind_back", qor::input::kButtonBack},
    {"keybind_start", qor::input::kButtonStart},
    {"keybind_dpad_up", qor::input::kButtonDpadUp},
    {"keybind_dpad_down", qor::input::kButtonDpadDown},
    {"keybind_dpad_left", qor::input::kButtonDpadLeft},
    {"keybind_dpad_right", qor::input::kButtonDpadRight},
    {"keybind_rstick_press", qor::input::kButtonRightStick},
}};

bool IsOnFoot() {
  LookState& look = Look();
  std::lock_guard lock(look.mutex);
  return look.WasOnFoot(kOnFootFrames);
}

// The buttons whose key binds name the wheel's notch as a whole item.
uint16_t BoundButtons(int direction) {
  const std::string needle = direction > 0 ? ",WheelUp," : ",WheelDown,";
  uint16_t mask = 0;
  for (const WheelBind& bind : kWheelBinds) {
    const std::string keys = "," + qor::cvar::GetFlagByName(bind.flag) + ",";
    if (keys.find(needle) != std::string::npos) mask |= bind.button;
  }
  // The right shoulder changes the weapon, which only a soldier on foot has.
  if ((mask & qor::input::kButtonRightShoulder) && !IsOnFoot()) {
    mask &= ~qor::input::kButtonRightShoulder;
  }
  return mask;
}

class Listener final : public qor::ui::WindowInputListener {
 public:
  void OnMouseMove(qor::ui::MouseEvent& event) override {
    NoteMouseMove(event.relative_x, event.relative_y);
  }

  void OnMouseWheel(qor::ui::MouseEvent& event) override {
    if (event.wheel != 0 && GameTakesMouse()) WheelNotch(event.wheel > 0 ? 1 : -1);
  }
};

Listener g_listener;

}  // namespace

void InstallLook(qor::ui::Window* window) {
  qor::cvar::SetFlagByName("mnk_sensitivity", "0.010000");
  LookState& look = Look();
  std::lock_guard lock(look.mutex);
  if (!window || look.window) return;
  look.window = window;
  window->AddInputListener(&g_listener, kListenerPriority);
}

void NoteMouseMove(double x, double y) {
  // A move that is not finite would end up in the camera's angles and stay there.
  if ((x == 0 && y == 0) || !std::isfinite(x) || !std::isfinite(y)) return;
  if (!GameTakesMouse() || SpawnMouseActive()) return;
  if (std::abs(x) + std::abs(y) >= kCountsOfUse) NoteMatchDevice(/*keyboard=*/true);
  LookState& look = Look();
  std::lock_guard lock(look.mutex);
  look.frame_x += x;
  look.frame_y += y;
  look.last_motion = LookClock::now();
  look.history.push_back({LookClock::now(), x, y});
  if (look.history.size() > kMostPadMoves) look.history.pop_front();
}

void WheelNotch(int direction) {
  if (qor::cvar::GetFlagByName("vn_wheel_bindable") == "true") {
    if (const uint16_t mask = BoundButtons(direction)) PulseButton(mask, kPulseMilliseconds);
  } else if (IsOnFoot()) {
    PulseButton(qor::input::kButtonRightShoulder, kPulseMilliseconds);
  }
}

}  // namespace varnok
