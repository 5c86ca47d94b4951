#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

struct SDL_Gamepad;

namespace varnok::menu {

// The controllers as the menu reads them itself, while no game hands them over. UI thread only.
class HostPads {
 public:
  // The buttons of all controllers, and the left stick that is pushed furthest; up is positive.
  struct State {
    uint16_t buttons = 0;
    int16_t x = 0;
    int16_t y = 0;
  };

  HostPads() = default;
  HostPads(const HostPads&) = delete;
  HostPads& operator=(const HostPads&) = delete;
  ~HostPads();

  // Empty without a controller. New ones are looked for once a second.
  std::optional<State> Read(double now);

 private:
  struct Closer {
    void operator()(SDL_Gamepad* pad) const;
  };
  using Pads = std::map<uint32_t, std::unique_ptr<SDL_Gamepad, Closer>>;

  bool Start();
  void Scan();

  // Empty until the first try.
  std::optional<bool> sdl_ok_;
  std::optional<double> scanned_at_;
  Pads pads_;
};

}  // namespace varnok::menu
