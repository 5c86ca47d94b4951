#pragma once

#include <imgui.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <mutex>
#include <string>

#include "qor/base/clock.h"
#include "varnok/menu/core/input.h"

namespace varnok::menu {

// The device that the prompts follow.
enum class Device { kController, kKeyboardAndMouse };

constexpr const char* DeviceName(Device device) {
  return device == Device::kController ? "controller" : "keyboard and mouse";
}

// Presses on their way from other threads and from scripts to the next frame.
struct PendingInput {
  // Gives the buttons that are newly held, the stick counting as the direction pad.
  uint16_t NoteHeld(uint16_t buttons, int16_t stick_x, int16_t stick_y);
  void Add(uint16_t pressed);
  void Clear();

  Input pad_pending;
  Input key_pending;
  // Makes the controller the device in use.
  bool pad_activity = false;
  uint16_t pad_held = 0;
  // When the game last handed its pad over.
  qor::Clock::time_point game_pad_at;
};

// Merges the controller's presses with the keyboard's into each frame's `Input`. UI thread only,
// but for `device`.
class InputReader {
 public:
  // Which keys count as controls in this frame.
  struct Keys {
    bool typing = false;
    bool shortcuts = false;
    // Page Up and Page Down change the page's tabs as LB and RB do, also where a field takes the
    // letters, as Q and E then type.
    bool tab_keys = false;
  };

  Input Read(const PendingInput& pending, Keys keys, const ImGuiIO& io);

  bool keyboard_last() const { return device == Device::kKeyboardAndMouse; }

  std::atomic<Device> device = Device::kController;
  // The frame's `a` came from the keyboard alone.
  bool enter_from_keyboard = false;
  // Escape has been used up, and is not `b` until it is let go.
  bool escape_swallowed = false;
  // The flag for which a key is being captured; empty when none is. Leaving the page empties it.
  std::string capture_flag;

 private:
  struct PressTimes {
    double pad_pressed_at = -std::numeric_limits<double>::infinity();
    double key_pressed_at = -std::numeric_limits<double>::infinity();
  };

  void AddKeyboard(Input& pressed, Keys keys);
  void FollowDevice(bool pad_used, const Input& keys, const ImGuiIO& io);
  Input Debounce(const Input& pad, const Input& keys);

  std::array<PressTimes, kControls.size()> times_;
  int mouse_moving_frames_ = 0;
};

}  // namespace varnok::menu
