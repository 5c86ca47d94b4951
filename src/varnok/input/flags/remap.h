// Which of the controller's inputs, and which keys, press each of the game's buttons. Any thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "qor/input/gamepad_state.h"
#include "varnok/input/flags/flags.h"

namespace varnok {

// A button mask holds the pad's own 16 bits, and above them these two.
inline constexpr uint32_t kLeftTriggerBit = 0x10000;
inline constexpr uint32_t kRightTriggerBit = 0x20000;

struct RemappableButton {
  std::string_view name;
  uint32_t bit;
  // Names the button that this input presses.
  const qor::cvar::Flag<std::string>* remap;
  // The name of the flag that lists the keys which stand for this input.
  const char* key_bind;
};

inline constexpr auto kButtons = std::to_array<RemappableButton>({
    {"a", qor::input::kButtonA, &FLAGS_vn_remap_a, "keybind_a"},
    {"b", qor::input::kButtonB, &FLAGS_vn_remap_b, "keybind_b"},
    {"x", qor::input::kButtonX, &FLAGS_vn_remap_x, "keybind_x"},
    {"y", qor::input::kButtonY, &FLAGS_vn_remap_y, "keybind_y"},
    {"lb", qor::input::kButtonLeftShoulder, &FLAGS_vn_remap_lb, "keybind_left_shoulder"},
    {"rb", qor::input::kButtonRightShoulder, &FLAGS_vn_remap_rb, "keybind_right_shoulder"},
    {"lt", kLeftTriggerBit, &FLAGS_vn_remap_lt, "keybind_left_trigger"},
    {"rt", kRightTriggerBit, &FLAGS_vn_remap_rt, "keybind_right_trigger"},
    {"ls", qor::input::kButtonLeftStick, &FLAGS_vn_remap_ls, "keybind_lstick_press"},
    {"rs", qor::input::kButtonRightStick, &FLAGS_vn_remap_rs, "keybind_rstick_press"},
    {"back", qor::input::kButtonBack, &FLAGS_vn_remap_back, "keybind_back"},
    {"start", qor::input::kButtonStart, &FLAGS_vn_remap_start, "keybind_start"},
    {"up", qor::input::kButtonDpadUp, &FLAGS_vn_remap_up, "keybind_dpad_up"},
    {"down", qor::input::kButtonDpadDown, &FLAGS_vn_remap_down, "keybind_dpad_down"},
    {"left", qor::input::kButtonDpadLeft, &FLAGS_vn_remap_left, "keybind_dpad_left"},
    {"right", qor::input::kButtonDpadRight, &FLAGS_vn_remap_right, "keybind_dpad_right"},
});

// For each input of kButtons the bit of the button that it presses, or 0.
using Remap = std::array<uint32_t, kButtons.size()>;

// 0 for a text that is not exactly a button's name.
uint32_t BitOf(std::string_view name);
Remap ReadRemap();
// The buttons that the inputs of the mask press.
uint32_t Remapped(const Remap& remap, uint32_t inputs);

// The inputs that press the button, the button itself first.
std::vector<std::string> ButtonsPressing(const std::string& button);
// The names of the key-bind flags whose keys stand for the input.
std::vector<const char*> KeybindsPressing(const std::string& input, bool seated);

}  // namespace varnok
