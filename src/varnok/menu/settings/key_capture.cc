/*
 * Turns the next key, mouse button or wheel notch into the text of one binding slot.
 * `BeginKeyCapture` starts the wait by naming the flag, and the wait lasts as long as
 * `input.capture_flag` is not empty. `CaptureKeyInto` polls for a press and wipes the frame's
 * input, so that the rest of the menu does not act on it; `CaptureStrip` shows the way out. Escape
 * has two meanings: a tap keeps the old binding, a hold empties the slot.
 */
#include "varnok/menu/settings/key_capture.h"

#include <algorithm>
#include <limits>

#include "qor/base/text.h"
#include "qor/ui/key_names.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/settings/bind_value.h"
#include "varnok/menu/settings/settings_page.h"
#include "varnok/menu/widgets/prompts.h"

namespace varnok::menu {
namespace {

constexpr double kClearAfterSeconds = 0.6;

// A notch cannot be held, so it suits only the actions that are a short press.
bool TakesWheel(std::string_view flag) {
  // Matched anywhere in the flag's name, so one word covers a whole family of flags.
  constexpr std::string_view kHeld[] = {"trigger",     "stick_up", "stick_down", "stick_left",
                                        "stick_right", "chat",     "talk"};
  return std::ranges::none_of(kHeld,
                              [&](std::string_view word) { return qor::Contains(flag, word); });
}

// ImGui takes a button that has been down for no time at all as clicked.
void UseUpMouse(ImGuiIO& io) {
  for (int button = 0; button < ImGuiMouseButton_COUNT; ++button) {
    if (!std::exchange(io.MouseClicked[button], false)) continue;
    io.MouseDownDuration[button] = std::numeric_limits<float>::min();
  }
  io.MouseWheel = 0;
}

// This and the next are true when the capture is over.
bool ClearWhenEscapeIsHeld(Frame& frame, KeyCapture& capture) {
  // The first frame with Escape down only notes the time. Pressed at 10.0, it is still waiting at
  // 10.5 and clears the slot at 10.7.
  if (capture.capture_escape_since < 0) capture.capture_escape_since = frame.now;
  if (frame.now - capture.capture_escape_since < kClearAfterSeconds) return false;
  GameMenu& menu = frame.menu;
  StoreBindSlot(menu, menu.input.capture_flag, capture.capture_key_slot, "");
  menu.input.escape_swallowed = true;
  return true;
}

bool StorePress(Frame& frame, const KeyCapture& capture) {
  const std::string& flag = frame.menu.input.capture_flag;
  const bool mouse = capture.capture_key_slot >= kFirstMouseSlot;
  const std::string_view name = CapturedKey(mouse, TakesWheel(flag));
  if (name.empty()) return false;
  StoreBindSlot(frame.menu, flag, capture.capture_key_slot, name);
  // Otherwise the click that was just bound would also press whatever lies under the pointer later
  // in this frame.
  if (mouse) UseUpMouse(frame.io);
  return true;
}

bool RunCapture(Frame& frame, KeyCapture& capture) {
  if (ImGui::IsKeyDown(ImGuiKey_Escape)) return ClearWhenEscapeIsHeld(frame, capture);
  // Reached only with Escape up, so a noted time means that it was let go before the slot was
  // cleared: a tap, which cancels.
  const bool cancelled = capture.capture_escape_since >= 0 || frame.input.b;
  return cancelled || StorePress(frame, capture);
}

}  // namespace

std::string_view CapturedKey(bool mouse, bool wheel) {
  using qor::ui::KeyKind;
  for (const qor::ui::KeyInfo& key : qor::ui::KeyTable()) {
    if (key.kind != (mouse ? KeyKind::kMouseButton : KeyKind::kKey)) continue;
    if (ImGui::IsKeyPressed(key.imgui_key, /*repeat=*/false)) return key.name;
  }
  // A button that went down in the same frame wins over the wheel.
  const float notches = mouse && wheel ? ImGui::GetIO().MouseWheel : 0;
  return notches > 0 ? "WheelUp" : notches < 0 ? "WheelDown" : "";
}

void BeginKeyCapture(GameMenu& menu, std::string_view flag, int slot) {
  menu.input.capture_flag = flag;
  // Replaces the whole state, because an Escape time left by an earlier capture would cancel this
  // one at once.
  menu.State<KeyCapture>() = {.capture_key_slot = slot};
}

bool CaptureStrip(Frame& frame) {
  std::string& flag = frame.menu.input.capture_flag;
  if (flag.empty()) return false;
  static const Cue kCues[] = {{kit::Button::B, "KEEP THE OLD ONE"}};
  Prompts(frame, frame.stage.At(48, 662), kCues, 15);
  if (frame.input.b) {
    flag.clear();
    frame.input = {};
  }
  return true;
}

void CaptureKeyInto(Frame& frame) {
  GameMenu& menu = frame.menu;
  if (menu.input.capture_flag.empty()) return;
  // Must come before the input is wiped, since `RunCapture` reads B from it.
  if (RunCapture(frame, menu.State<KeyCapture>())) menu.input.capture_flag.clear();
  frame.input = {};
}

}  // namespace varnok::menu
