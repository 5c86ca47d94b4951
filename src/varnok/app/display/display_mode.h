// The displays and fullscreen modes that the player chooses from. A display is given by number as
// in "qor/ui/display.h". Whatever asks the desktop belongs to the UI thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qor/ui/display.h"

namespace varnok {

struct DisplayMode {
  // As the settings file keeps it: "1920x1080@59.94".
  std::string Value() const;
  // "59.94 Hz".
  std::string RateLabel() const;

  int32_t width = 0;
  int32_t height = 0;
  // In Hz; 0 for any.
  float refresh = 0;
};

using MonitorInfo = qor::ui::DisplayInfo;

// Empty for a text that is no mode, such as "desktop", and for an impossible size.
std::optional<DisplayMode> ParseDisplayMode(std::string_view text);

// 0 when no mode has that size.
float HighestRefreshAt(std::span<const DisplayMode> modes, int32_t width, int32_t height);
// Whether the desktop is known to run at least 1 Hz below `highest`.
bool DesktopBelowHighest(const DisplayMode& desktop, float highest);

std::vector<MonitorInfo> ListDisplays();
// From 640 x 480 up, each once. The window may be null.
std::vector<DisplayMode> ListDisplayModes(int32_t display, const qor::ui::Window* window);
// Zeros when it is unknown.
DisplayMode DesktopDisplayMode(int32_t display, const qor::ui::Window* window);

// Chooses what the window does while it is fullscreen, without making it so: a mode, at the
// display's highest refresh for that size, or borderless for any other text.
void ApplyFullscreenMode(qor::ui::Window* window, int32_t display, std::string_view mode_text);

}  // namespace varnok
