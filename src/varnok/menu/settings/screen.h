// The display that the player has chosen for the game. UI thread only.
#pragma once

#include <vector>

#include "varnok/app/display/display_mode.h"

namespace varnok::menu {

class GameMenu;

struct Screen {
  // 0 for the default display, n for the n-th of `displays`.
  int monitor = 0;
  std::vector<MonitorInfo> displays;
  std::vector<DisplayMode> display_modes;
  DisplayMode desktop;
};

int ChosenMonitor(const GameMenu& menu);
// Zeros when it is unknown.
DisplayMode ChosenDesktop(const GameMenu& menu);
// The desktop is asked each time; the lists are made again only for another monitor.
const Screen& ChosenScreen(GameMenu& menu);

// Gives the window the fullscreen mode that the settings name.
void ApplySavedFullscreenMode(GameMenu& menu);

}  // namespace varnok::menu
