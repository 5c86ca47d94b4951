/*
 * Attaches a virtual gamepad to SDL for as long as the object lives, and lets a test set its
 * buttons and axes and read the last rumble. SDL applies the values set when it next updates its
 * joysticks, so events must be pumped before they show.
 */
#pragma once

#include <SDL3/SDL.h>

#include <cstdint>
#include <utility>

namespace test {

// A pad that SDL treats like a real one.
class VirtualPad {
 public:
  VirtualPad() {
    SDL_VirtualJoystickDesc description;
    SDL_INIT_INTERFACE(&description);
    description.type = SDL_JOYSTICK_TYPE_GAMEPAD;
    description.naxes = SDL_GAMEPAD_AXIS_COUNT;
    description.nbuttons = SDL_GAMEPAD_BUTTON_COUNT;
    // SDL keeps this pointer into the object, which must therefore stay where it was constructed.
    description.userdata = &rumble;
    description.Rumble = [](void* rumble, Uint16 left, Uint16 right) {
      *static_cast<std::pair<int, int>*>(rumble) = {left, right};
      return true;
    };
    id_ = SDL_AttachVirtualJoystick(&description);
    joystick_ = SDL_OpenJoystick(id_);
  }
  ~VirtualPad() {
    SDL_DetachVirtualJoystick(id_);
    SDL_CloseJoystick(joystick_);
  }

  void Press(SDL_GamepadButton button) { SDL_SetJoystickVirtualButton(joystick_, button, true); }
  // Releases every button, pressed or not; axes keep their values.
  void ReleaseButtons() {
    for (int button = 0; button < SDL_GAMEPAD_BUTTON_COUNT; ++button) {
      SDL_SetJoystickVirtualButton(joystick_, button, false);
    }
  }
  void Push(SDL_GamepadAxis axis, int16_t to) { SDL_SetJoystickVirtualAxis(joystick_, axis, to); }

  std::pair<int, int> rumble;

 private:
  SDL_JoystickID id_;
  SDL_Joystick* joystick_;
};

}  // namespace test
