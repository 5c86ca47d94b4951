#pragma once

#include <imgui.h>

#include <array>
#include <cstdint>
#include <string_view>

namespace varnok::menu {

// The controls that were newly pressed in one frame, on a controller or the keyboard.
struct Input {
  bool AnyDirection() const { return up || down || left || right; }
  // -1, 0 or 1.
  int Vertical() const { return down - up; }
  int Horizontal() const { return right - left; }
  bool operator==(const Input&) const = default;

  bool up = false;
  bool down = false;
  bool left = false;
  bool right = false;
  bool a = false;
  bool b = false;
  bool lb = false;
  bool rb = false;
  bool x = false;
  bool y = false;
  bool start = false;
  bool view = false;
};

// The console's button word.
enum PadButton : uint16_t {
  kPadUp = 0x0001,
  kPadDown = 0x0002,
  kPadLeft = 0x0004,
  kPadRight = 0x0008,
  kPadStart = 0x0010,
  kPadBack = 0x0020,
  kPadLeftStick = 0x0040,
  kPadRightStick = 0x0080,
  kPadLeftBumper = 0x0100,
  kPadRightBumper = 0x0200,
  kPadA = 0x1000,
  kPadB = 0x2000,
  kPadX = 0x4000,
  kPadY = 0x8000,
};

// One control of the menu, on each device.
struct Control {
  enum class KeyUse {
    // Also while a text field has the keyboard.
    kAlways,
    kUnlessTyping,
    // Unless typing, on the pages that offer it, and without key repeat.
    kShortcut,
  };

  bool Input::*field;
  PadButton pad_button;
  ImGuiKey key;
  KeyUse key_use;
  // As scripts name the button and the key.
  std::string_view name;
  std::string_view key_name;
};

inline constexpr std::array kControls{
    Control{&Input::up, kPadUp, ImGuiKey_UpArrow, Control::KeyUse::kAlways, "up", "up"},
    Control{&Input::down, kPadDown, ImGuiKey_DownArrow, Control::KeyUse::kAlways, "down", "down"},
    Control{&Input::left, kPadLeft, ImGuiKey_LeftArrow, Control::KeyUse::kAlways, "left", "left"},
    Control{&Input::right, kPadRight, ImGuiKey_RightArrow, Control::KeyUse::kAlways, "right",
            "right"},
    Control{&Input::a, kPadA, ImGuiKey_Enter, Control::KeyUse::kAlways, "a", "enter"},
    Control{&Input::b, kPadB, ImGuiKey_Escape, Control::KeyUse::kAlways, "b", "esc"},
    Control{&Input::lb, kPadLeftBumper, ImGuiKey_Q, Control::KeyUse::kUnlessTyping, "lb", "q"},
    Control{&Input::rb, kPadRightBumper, ImGuiKey_E, Control::KeyUse::kUnlessTyping, "rb", "e"},
    Control{&Input::x, kPadX, ImGuiKey_F, Control::KeyUse::kShortcut, "x", "f"},
    Control{&Input::y, kPadY, ImGuiKey_R, Control::KeyUse::kShortcut, "y", "r"},
    Control{&Input::start, kPadStart, ImGuiKey_P, Control::KeyUse::kShortcut, "start", "p"},
    Control{&Input::view, kPadBack, ImGuiKey_Tab, Control::KeyUse::kShortcut, "view", "tab"},
};

}  // namespace varnok::menu
