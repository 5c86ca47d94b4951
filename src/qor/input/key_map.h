#pragma once

#include <cstdint>
#include <vector>

#include "qor/cvar/flag.h"
#include "qor/input/gamepad_state.h"
#include "qor/ui/key_names.h"

// The keys that stand for the controller's A and B, which what the program draws over the game
// takes as its own accept and back keys too.
QOR_DECLARE_STRING(keybind_a);
QOR_DECLARE_STRING(keybind_b);

namespace qor::input::mnk {

// Turns held keys into a controller by the 24 `keybind_` flags, which it parses again only after
// one was set by name. One thread at a time.
class KeyMap {
 public:
  // Opposite directions of a stick cancel.
  GamepadState Map(const ui::KeySet& down);

 private:
  std::vector<ui::KeyBinding> bindings_;
  uint64_t parsed_version_ = 0;
};

}  // namespace qor::input::mnk
