#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include "qor/input/gamepad_state.h"

struct SDL_Gamepad;
union SDL_Event;

namespace qor::input {

// The host's pads. Each takes the lowest free slot when it appears and keeps it until it goes.
// Made and destroyed on the UI thread, and used by one thread at a time.
class Gamepads {
 public:
  // Has no pads, with a warning in the log, on a machine where they cannot be read.
  Gamepads();
  ~Gamepads();

  bool IsConnected(uint32_t slot) { return Find(slot) != nullptr; }
  // Empty or false for a slot without a pad.
  std::optional<GamepadState> Read(uint32_t slot);
  bool Rumble(uint32_t slot, uint16_t left_motor, uint16_t right_motor);

 private:
  struct Closer {
    void operator()(SDL_Gamepad* pad) const;
  };

  static bool WatchEvent(void* self, SDL_Event* event);
  SDL_Gamepad* Find(uint32_t slot);
  void AssignSlots();

  bool started_ = false;
  std::atomic<bool> pads_changed_ = false;
  std::array<std::unique_ptr<SDL_Gamepad, Closer>, kMaxUsers> slots_;
};

}  // namespace qor::input
