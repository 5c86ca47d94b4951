// Freestanding: guest code includes this header too.
#pragma once

#include <stdint.h>

#include <algorithm>

namespace qor::input {

inline constexpr uint32_t kMaxUsers = 4;

// The bits of `GamepadState::buttons`, as the guest knows them.
enum GamepadButton : uint16_t {
  kButtonDpadUp = 0x0001,
  kButtonDpadDown = 0x0002,
  kButtonDpadLeft = 0x0004,
  kButtonDpadRight = 0x0008,
  kButtonStart = 0x0010,
  kButtonBack = 0x0020,
  kButtonLeftStick = 0x0040,
  kButtonRightStick = 0x0080,
  kButtonLeftShoulder = 0x0100,
  kButtonRightShoulder = 0x0200,
  kButtonA = 0x1000,
  kButtonB = 0x2000,
  kButtonX = 0x4000,
  kButtonY = 0x8000,
};

// One controller, in host byte order. Sticks are positive to the right and upwards.
struct GamepadState {
  uint16_t buttons = 0;
  uint8_t left_trigger = 0;
  uint8_t right_trigger = 0;
  int16_t thumb_lx = 0;
  int16_t thumb_ly = 0;
  int16_t thumb_rx = 0;
  int16_t thumb_ry = 0;

  bool operator==(const GamepadState&) const = default;
};

// Both at once: the buttons of either, the deeper of each trigger, and the sum of each axis.
constexpr GamepadState Merge(const GamepadState& a, const GamepadState& b) {
  const auto sum = [](int x, int y) {
    return static_cast<int16_t>(std::clamp(x + y, INT16_MIN, INT16_MAX));
  };
  return {static_cast<uint16_t>(a.buttons | b.buttons),
          std::max(a.left_trigger, b.left_trigger),
          std::max(a.right_trigger, b.right_trigger),
          sum(a.thumb_lx, b.thumb_lx),
          sum(a.thumb_ly, b.thumb_ly),
          sum(a.thumb_rx, b.thumb_rx),
          sum(a.thumb_ry, b.thumb_ry)};
}

struct InputState {
  // Goes up whenever `gamepad` differs from what the previous read gave.
  uint32_t packet_number = 0;
  GamepadState gamepad;
};

}  // namespace qor::input
