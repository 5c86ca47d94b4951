/*
 * Reads the connected controllers through SDL and merges them into one state, as if they were a
 * single pad. `Read` drives everything: it starts SDL's gamepad support on the first call,
 * refreshes the pads, rescans the list when the last scan is old enough, then combines buttons and
 * left sticks. The open handles live in `pads_`, keyed by SDL's id, and must be closed before the
 * subsystem quits.
 */
#include "varnok/menu/core/host_pads.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cstdlib>

#include "qor/logging/log.h"
#include "qor/ui/sdl_list.h"
#include "varnok/menu/core/input.h"

namespace varnok::menu {
namespace {

constexpr double kScanSeconds = 1;

constexpr std::pair<SDL_GamepadButton, PadButton> kButtons[] = {
    {SDL_GAMEPAD_BUTTON_DPAD_UP, kPadUp},
    {SDL_GAMEPAD_BUTTON_DPAD_DOWN, kPadDown},
    {SDL_GAMEPAD_BUTTON_DPAD_LEFT, kPadLeft},
    {SDL_GAMEPAD_BUTTON_DPAD_RIGHT, kPadRight},
    {SDL_GAMEPAD_BUTTON_START, kPadStart},
    {SDL_GAMEPAD_BUTTON_BACK, kPadBack},
    {SDL_GAMEPAD_BUTTON_LEFT_STICK, kPadLeftStick},
    {SDL_GAMEPAD_BUTTON_RIGHT_STICK, kPadRightStick},
    {SDL_GAMEPAD_BUTTON_LEFT_SHOULDER, kPadLeftBumper},
    {SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER, kPadRightBumper},
    {SDL_GAMEPAD_BUTTON_SOUTH, kPadA},
    {SDL_GAMEPAD_BUTTON_EAST, kPadB},
    {SDL_GAMEPAD_BUTTON_WEST, kPadX},
    {SDL_GAMEPAD_BUTTON_NORTH, kPadY},
};

// Takes an int because negating an axis at -32768 gives 32768, which is capped here to 32767 to
// fit.
void KeepFurthest(int16_t& kept, int value) {
  if (std::abs(value) > std::abs(kept)) kept = std::min(value, INT16_MAX);
}

}  // namespace

void HostPads::Closer::operator()(SDL_Gamepad* pad) const { SDL_CloseGamepad(pad); }

// The members would outlive this body, so the pads are closed by hand first. The subsystem is quit
// only if it did start.
HostPads::~HostPads() {
  pads_.clear();
  if (sdl_ok_ == true) SDL_QuitSubSystem(SDL_INIT_GAMEPAD);
}

// Tries once and remembers the answer, so a failure is logged a single time.
bool HostPads::Start() {
  if (sdl_ok_) return *sdl_ok_;
  sdl_ok_ = SDL_InitSubSystem(SDL_INIT_GAMEPAD);
  if (!*sdl_ok_) QOR_LOG_WARN("VN launcher: SDL's gamepads could not start: {}", SDL_GetError());
  return *sdl_ok_;
}

void HostPads::Scan() {
  Pads connected;
  for (SDL_JoystickID id : qor::ui::SdlList<SDL_JoystickID>(SDL_GetGamepads)) {
    // Moves a known pad over with its handle still open. Whatever stays behind in `pads_` has been
    // disconnected, and the assignment at the end closes it.
    if (auto known = pads_.extract(id)) {
      connected.insert(std::move(known));
    } else if (SDL_Gamepad* pad = SDL_OpenGamepad(id)) {
      connected[id].reset(pad);
      const char* name = SDL_GetGamepadName(pad);
      QOR_LOG_INFO("VN launcher: reads the controller \"{}\" (SDL)", name ? name : "?");
    }
  }
  for (size_t gone = 0; gone < pads_.size(); ++gone) {
    QOR_LOG_INFO("VN launcher: a controller was disconnected");
  }
  pads_ = std::move(connected);
}

std::optional<HostPads::State> HostPads::Read(double now) {
  if (!Start()) return std::nullopt;
  SDL_UpdateGamepads();
  if (!scanned_at_ || now - *scanned_at_ >= kScanSeconds) {
    scanned_at_ = now;
    Scan();
  }
  if (pads_.empty()) return std::nullopt;

  State state;
  for (const auto& [id, pad] : pads_) {
    for (const auto& [button, bit] : kButtons) {
      if (SDL_GetGamepadButton(pad.get(), button)) state.buttons |= bit;
    }
    KeepFurthest(state.x, SDL_GetGamepadAxis(pad.get(), SDL_GAMEPAD_AXIS_LEFTX));
    // SDL's vertical axis grows downwards, while `State` counts up as positive.
    KeepFurthest(state.y, -SDL_GetGamepadAxis(pad.get(), SDL_GAMEPAD_AXIS_LEFTY));
  }
  return state;
}

}  // namespace varnok::menu
