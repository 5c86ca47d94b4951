// The connected displays and their modes. UI thread, while an application context exists.
//
// A display is given by number: n for the n-th of `GetDisplays`, and 0 (or a number that is not
// listed) for the one that the window is on, or the primary one when the window is null.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qor::ui {

class Window;

// Sizes are physical pixels.
struct DisplayInfo {
  std::string name;
  int32_t width = 0;
  int32_t height = 0;
  bool primary = false;
};

struct DisplayMode {
  int32_t width = 0;
  int32_t height = 0;
  // In Hz; 0 when it is unknown or does not matter.
  float refresh_rate = 0;
};

std::vector<DisplayInfo> GetDisplays();
// Largest first, and within one size fastest first.
std::vector<DisplayMode> GetFullscreenDisplayModes(int32_t display, const Window* window);
// Zeros when it is unknown.
DisplayMode GetDesktopDisplayMode(int32_t display, const Window* window);

// Chooses what the window does while it is fullscreen, without making it so: switch that display to
// `mode`, at the nearest refresh rate that it has, or cover its desktop when there is none. False
// when the display has no mode of that size.
bool SetFullscreenDisplayMode(Window& window, int32_t display,
                              const std::optional<DisplayMode>& mode);
// Centres the window on the display, unless it is there already.
void MoveToDisplay(Window& window, int32_t display);

// Such as "x11" or "wayland".
std::string GetVideoDriverName();

}  // namespace qor::ui
