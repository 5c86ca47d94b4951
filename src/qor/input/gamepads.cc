/*
 * Opens the host's controllers through SDL, keeps them in the guest's slots, reads them and drives
 * their motors. SDL's event watch only raises `pads_changed_`; the next slot lookup lowers it and
 * assigns the slots anew, so pads are opened and closed by the thread that uses them and not
 * inside the callback. Reading and rumbling both go through that lookup.
 */
#include "qor/input/gamepads.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <utility>

#include "qor/logging/log.h"
#include "qor/ui/sdl_list.h"

namespace qor::input {
namespace {

constexpr std::pair<SDL_GamepadButton, GamepadButton> kButtons[] = {
    {SDL_GAMEPAD_BUTTON_SOUTH, kButtonA},
    {SDL_GAMEPAD_BUTTON_EAST, kButtonB},
    {SDL_GAMEPAD_BUTTON_WEST, kButtonX},
    {SDL_GAMEPAD_BUTTON_NORTH, kButtonY},
    {SDL_GAMEPAD_BUTTON_BACK, kButtonBack},
    {SDL_GAMEPAD_BUTTON_START, kButtonStart},
    {SDL_GAMEPAD_BUTTON_LEFT_STICK, kButtonLeftStick},
    {SDL_GAMEPAD_BUTTON_RIGHT_STICK, kButtonRightStick},
    {SDL_GAMEPAD_BUTTON_LEFT_SHOULDER, kButtonLeftShoulder},
    {SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER, kButtonRightShoulder},
    {SDL_GAMEPAD_BUTTON_DPAD_UP, kButtonDpadUp},
    {SDL_GAMEPAD_BUTTON_DPAD_DOWN, kButtonDpadDown},
    {SDL_GAMEPAD_BUTTON_DPAD_LEFT, kButtonDpadLeft},
    {SDL_GAMEPAD_BUTTON_DPAD_RIGHT, kButtonDpadRight},
};

// To SDL, rumble without a duration lasts until it is changed.
constexpr uint32_t kUntilChanged = 0;

uint8_t ReadTrigger(SDL_Gamepad* pad, SDL_GamepadAxis axis) {
  // SDL gives a trigger as 0 to 32767, and dropping seven bits fits that to a byte: 32767 becomes
  // 255, 16384 becomes 128.
  return static_cast<uint8_t>(SDL_GetGamepadAxis(pad, axis) >> 7);
}

// SDL counts downwards.
int16_t ReadVertical(SDL_Gamepad* pad, SDL_GamepadAxis axis) {
  // Negated as an int, since -32768 turns into 32768, which an int16_t cannot hold; the minimum
  // cuts it to 32767.
  return static_cast<int16_t>(std::min(-SDL_GetGamepadAxis(pad, axis), INT16_MAX));
}

}  // namespace

void Gamepads::Closer::operator()(SDL_Gamepad* pad) const { SDL_CloseGamepad(pad); }

Gamepads::Gamepads() : started_(SDL_InitSubSystem(SDL_INIT_GAMEPAD)) {
  if (!started_) {
    QOR_LOG_WARN("Controllers cannot be read: {}", SDL_GetError());
    return;
  }
  // Watching starts before the first scan, so a pad that appears during the scan still raises the
  // flag.
  SDL_AddEventWatch(WatchEvent, this);
  AssignSlots();
}

Gamepads::~Gamepads() {
  if (!started_) return;
  // The watch holds `this`, so it goes first; the pads must then be closed while the subsystem is
  // still up.
  SDL_RemoveEventWatch(WatchEvent, this);
  slots_ = {};
  SDL_QuitSubSystem(SDL_INIT_GAMEPAD);
}

std::optional<GamepadState> Gamepads::Read(uint32_t slot) {
  SDL_Gamepad* pad = Find(slot);
  if (!pad) return {};
  GamepadState state{
      .left_trigger = ReadTrigger(pad, SDL_GAMEPAD_AXIS_LEFT_TRIGGER),
      .right_trigger = ReadTrigger(pad, SDL_GAMEPAD_AXIS_RIGHT_TRIGGER),
      .thumb_lx = SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_LEFTX),
      .thumb_ly = ReadVertical(pad, SDL_GAMEPAD_AXIS_LEFTY),
      .thumb_rx = SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_RIGHTX),
      .thumb_ry = ReadVertical(pad, SDL_GAMEPAD_AXIS_RIGHTY),
  };
  for (const auto& [button, bit] : kButtons) {
    if (SDL_GetGamepadButton(pad, button)) state.buttons |= bit;
  }
  return state;
}

// The result tells whether the slot has a pad, not whether its motors ran.
bool Gamepads::Rumble(uint32_t slot, uint16_t left_motor, uint16_t right_motor) {
  SDL_Gamepad* pad = Find(slot);
  if (pad) SDL_RumbleGamepad(pad, left_motor, right_motor, kUntilChanged);
  return pad != nullptr;
}

// SDL may call this on whichever thread adds the event, hence the atomic flag. It ignores the
// result of a watch.
bool Gamepads::WatchEvent(void* self, SDL_Event* event) {
  if (event->type == SDL_EVENT_GAMEPAD_ADDED || event->type == SDL_EVENT_GAMEPAD_REMOVED) {
    static_cast<Gamepads*>(self)->pads_changed_ = true;
  }
  return true;
}

SDL_Gamepad* Gamepads::Find(uint32_t slot) {
  // The flag is lowered before the scan, so a change that comes during it causes another scan at
  // the next lookup.
  if (pads_changed_.exchange(false)) AssignSlots();
  return slot < slots_.size() ? slots_[slot].get() : nullptr;
}

// Empties the slots of departed pads first, so that newcomers can take them. Pads that stay never
// move: if slot 0 goes, the pad in slot 1 remains there and the next new one gets slot 0.
void Gamepads::AssignSlots() {
  for (auto& pad : slots_) {
    if (pad && !SDL_GamepadConnected(pad.get())) pad.reset();
  }
  for (SDL_JoystickID id : ui::SdlList<SDL_JoystickID>(SDL_GetGamepads)) {
    const auto is_it = [&](const auto& pad) { return pad && SDL_GetGamepadID(pad.get()) == id; };
    const auto free = std::ranges::find_if(slots_, std::logical_not());
    // A pad that already has a slot must not take a second. With all four taken, a fifth stays
    // unopened until a removal brings the next scan.
    if (free == slots_.end() || std::ranges::any_of(slots_, is_it)) continue;
    free->reset(SDL_OpenGamepad(id));
    if (!*free) continue;
    const char* name = SDL_GetGamepadName(free->get());
    QOR_LOG_INFO("Controller {}: {}", free - slots_.begin() + 1, name ? name : "unnamed");
  }
}

}  // namespace qor::input
