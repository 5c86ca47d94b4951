/*
 * Lists the displays and their modes through SDL and chooses where and how a window goes
 * fullscreen. FindDisplay turns the caller's display number into SDL's id, and InPixels turns
 * SDL's mode sizes into physical pixels, the unit in which sizes are returned and compared here.
 */
#include "qor/ui/display.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "qor/ui/sdl_list.h"
#include "qor/ui/window.h"

namespace qor::ui {
namespace {

// Numbers count from 1: with two displays, 2 gives the second, while 3 or a negative number falls
// through to the window's display.
SDL_DisplayID FindDisplay(int32_t display, const Window* window) {
  if (display > 0) {
    const SdlList<SDL_DisplayID> ids(SDL_GetDisplays);
    if (display <= std::ssize(ids)) return ids[display - 1];
  }
  const SDL_DisplayID current = window ? SDL_GetDisplayForWindow(window->sdl_window()) : 0;
  // SDL's ids are never 0, so 0 means that there is no window or that its display is unknown.
  return current ? current : SDL_GetPrimaryDisplay();
}

// A mode of 1920x1080 with a pixel density of 1.5 becomes 2880x1620. Rounding keeps a product just
// below a whole pixel from losing one. Null gives zeros.
DisplayMode InPixels(const SDL_DisplayMode* mode) {
  if (!mode) return {};
  const auto scaled = [&](int size) {
    return static_cast<int32_t>(std::lround(static_cast<float>(size) * mode->pixel_density));
  };
  return {scaled(mode->w), scaled(mode->h), mode->refresh_rate};
}

}  // namespace

std::vector<DisplayInfo> GetDisplays() {
  std::vector<DisplayInfo> displays;
  for (SDL_DisplayID id : SdlList<SDL_DisplayID>(SDL_GetDisplays)) {
    const char* name = SDL_GetDisplayName(id);
    const DisplayMode desktop = InPixels(SDL_GetDesktopDisplayMode(id));
    displays.push_back(
        {name ? name : "", desktop.width, desktop.height, id == SDL_GetPrimaryDisplay()});
  }
  return displays;
}

std::vector<DisplayMode> GetFullscreenDisplayModes(int32_t display, const Window* window) {
  std::vector<DisplayMode> modes;
  for (const SDL_DisplayMode* mode :
       SdlList<SDL_DisplayMode*>(SDL_GetFullscreenDisplayModes, FindDisplay(display, window))) {
    modes.push_back(InPixels(mode));
  }
  // Width decides first, then height, then rate: 2560x1440 at 60 Hz comes before 1920x1080 at 144
  // Hz.
  std::ranges::sort(modes, std::ranges::greater(), [](const DisplayMode& mode) {
    return std::tuple(mode.width, mode.height, mode.refresh_rate);
  });
  return modes;
}

DisplayMode GetDesktopDisplayMode(int32_t display, const Window* window) {
  return InPixels(SDL_GetDesktopDisplayMode(FindDisplay(display, window)));
}

bool SetFullscreenDisplayMode(Window& window, int32_t display,
                              const std::optional<DisplayMode>& mode) {
  if (!mode) {
    // Without a mode, SDL covers the desktop of the display that the window is on, so the window
    // has to move there first.
    MoveToDisplay(window, display);
    return SDL_SetWindowFullscreenMode(window.sdl_window(), nullptr);
  }
  const SdlList<SDL_DisplayMode*> modes(SDL_GetFullscreenDisplayModes,
                                        FindDisplay(display, &window));
  // The smallest value wins. For a wanted 60 Hz, 59.94 scores 0.06 and 144 scores 84; when no rate
  // is asked for, 144 scores -144 and beats 60 at -60.
  const auto distance = [&](const SDL_DisplayMode* candidate) {
    const float rate = candidate->refresh_rate;
    return mode->refresh_rate > 0 ? std::abs(rate - mode->refresh_rate) : -rate;
  };
  const SDL_DisplayMode* best = nullptr;
  for (const SDL_DisplayMode* candidate : modes) {
    const DisplayMode size = InPixels(candidate);
    if (size.width != mode->width || size.height != mode->height) continue;
    if (!best || distance(candidate) < distance(best)) best = candidate;
  }
  // `best` points into the list, so `modes` has to live until SDL has been called.
  return best && SDL_SetWindowFullscreenMode(window.sdl_window(), best);
}

void MoveToDisplay(Window& window, int32_t display) {
  const SDL_DisplayID id = FindDisplay(display, &window);
  if (id == SDL_GetDisplayForWindow(window.sdl_window())) return;
  // SDL packs the display's id into this special position, and the same value serves for both
  // axes.
  const int centre = static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(id));
  SDL_SetWindowPosition(window.sdl_window(), centre, centre);
}

std::string GetVideoDriverName() {
  const char* name = SDL_GetCurrentVideoDriver();
  // SDL gives null while no video driver is initialised.
  return name ? name : "";
}

}  // namespace qor::ui
