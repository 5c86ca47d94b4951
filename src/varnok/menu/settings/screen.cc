/*
 * Reads the player's monitor from the settings text and keeps its display lists in the menu's
 * state, so that a frame seldom has to query them again.
 */
#include "varnok/menu/settings/screen.h"

#include "qor/base/text.h"
#include "varnok/menu/core/game_menu.h"

namespace varnok::menu {
namespace {

struct ListedScreen {
  Screen screen;
  // Monitor 0 is both a real choice and the initial value, so the number alone can't tell that the
  // lists were never made.
  bool modes_listed = false;
};

}  // namespace

int ChosenMonitor(const GameMenu& menu) {
  return qor::LeadingInteger<int>(menu.settings.View("monitor"));
}

DisplayMode ChosenDesktop(const GameMenu& menu) {
  return DesktopDisplayMode(ChosenMonitor(menu), menu.window());
}

const Screen& ChosenScreen(GameMenu& menu) {
  auto& [screen, modes_listed] = menu.State<ListedScreen>();
  const int monitor = ChosenMonitor(menu);
  if (!modes_listed || screen.monitor != monitor) {
    screen = {monitor, ListDisplays(), ListDisplayModes(monitor, menu.window())};
    modes_listed = true;
  }
  screen.desktop = ChosenDesktop(menu);
  return screen;
}

void ApplySavedFullscreenMode(GameMenu& menu) {
  ApplyFullscreenMode(menu.window(), ChosenMonitor(menu),
                      menu.settings.View("fullscreen_mode", "desktop"));
}

}  // namespace varnok::menu
