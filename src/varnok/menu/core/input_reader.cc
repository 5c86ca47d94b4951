#include "varnok/menu/core/input_reader.h"

#include "qor/logging/log.h"

namespace varnok::menu {
namespace {

constexpr int kStickThreshold = 16000;
// Some controller drivers also report a button as a key; within this time the two count once.
constexpr double kEchoSeconds = 0.25;

}  // namespace

uint16_t PendingInput::NoteHeld(uint16_t buttons, int16_t stick_x, int16_t stick_y) {
  if (stick_y > kStickThreshold) buttons |= kPadUp;
  if (stick_y < -kStickThreshold) buttons |= kPadDown;
  if (stick_x < -kStickThreshold) buttons |= kPadLeft;
  if (stick_x > kStickThreshold) buttons |= kPadRight;
  return buttons & ~std::exchange(pad_held, buttons);
}

void PendingInput::Add(uint16_t pressed) {
  if (pressed == 0) return;
  pad_activity = true;
  for (const Control& control : kControls) {
    if (pressed & control.pad_button) pad_pending.*control.field = true;
  }
}

void PendingInput::Clear() {
  pad_pending = key_pending = {};
  pad_activity = false;
}

Input InputReader::Read(const PendingInput& pending, Keys keys, const ImGuiIO& io) {
  Input keyboard = pending.key_pending;
  AddKeyboard(keyboard, keys);
  FollowDevice(pending.pad_activity, keyboard, io);
  return Debounce(pending.pad_pending, keyboard);
}

void InputReader::AddKeyboard(Input& pressed, Keys keys) {
  using enum Control::KeyUse;
  if (!ImGui::IsKeyDown(ImGuiKey_Escape)) escape_swallowed = false;
  for (const Control& control : kControls) {
    if (keys.typing && control.key_use != kAlways) continue;
    if (!keys.shortcuts && control.key_use == kShortcut) continue;
    if (escape_swallowed && control.key == ImGuiKey_Escape) continue;
    // Escape backs out one page a press, however long it is held or a frame lasts.
    const bool repeats = control.key_use != kShortcut && control.key != ImGuiKey_Escape;
    pressed.*control.field |= ImGui::IsKeyPressed(control.key, repeats);
  }
  pressed.a |= ImGui::IsKeyPressed(ImGuiKey_KeypadEnter);
  if (keys.tab_keys) {
    pressed.lb |= ImGui::IsKeyPressed(ImGuiKey_PageUp);
    pressed.rb |= ImGui::IsKeyPressed(ImGuiKey_PageDown);
  }
  // Space is the keyboard's A in the game, and so in the menus, but where a field takes the text.
  if (!keys.typing) pressed.a |= ImGui::IsKeyPressed(ImGuiKey_Space);
}

void InputReader::FollowDevice(bool pad_used, const Input& keys, const ImGuiIO& io) {
  // One frame of movement may be a bump against the desk.
  mouse_moving_frames_ = io.MouseDelta != ImVec2() ? mouse_moving_frames_ + 1 : 0;
  const bool mouse_used = mouse_moving_frames_ > 1 || io.MouseClicked[ImGuiMouseButton_Left] ||
                          io.MouseClicked[ImGuiMouseButton_Right] || io.MouseWheel != 0;
  const bool keyboard_used = keys != Input() || !io.InputQueueCharacters.empty();
  if (!pad_used && !mouse_used && !keyboard_used) return;

  const Device used = pad_used ? Device::kController : Device::kKeyboardAndMouse;
  if (device.exchange(used) != used)
    QOR_LOG_INFO("VN launcher: prompts now the {}'s", DeviceName(used));
}

Input InputReader::Debounce(const Input& pad, const Input& keys) {
  const double now = ImGui::GetTime();
  Input input;
  for (size_t i = 0; i < kControls.size(); ++i) {
    const auto field = kControls[i].field;
    PressTimes& times = times_[i];
    if (pad.*field) times.pad_pressed_at = now;
    const bool by_key = keys.*field && now - times.pad_pressed_at >= kEchoSeconds;
    const bool by_pad = pad.*field && now - times.key_pressed_at >= kEchoSeconds;
    if (by_key) times.key_pressed_at = now;
    input.*field = by_pad || by_key;
    if (field == &Input::a) enter_from_keyboard = by_key;
  }
  return input;
}

}  // namespace varnok::menu
