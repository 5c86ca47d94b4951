/*
 * Lets the menu run with most of these setup, account and Steam calls doing nothing or giving a
 * fixed answer, while ShadersPage and AfterIntro lead on to the main menu.
 */
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/setup/setup.h"

namespace varnok::menu {

void FilesPage(Frame& frame) {}
void AccountPage(Frame& frame) {}
void SetupSettingsA1Page(Frame& frame) {}
void PromptsA1Page(Frame& frame) {}
void VoicePage(Frame& frame) {}
void ShadersPage(Frame& frame) { frame.menu.page = Page::kMainMenu; }
void ReadyPage(Frame& frame) {}
void AfterIntro(GameMenu& menu) {
  menu.launcher.mode = false;
  menu.launcher.game_started = true;
  menu.page = Page::kMainMenu;
  // The launcher's state is set first, so the callback already sees the game as started. It is
  // taken out of the launcher before it runs and so cannot be started from there twice.
  std::exchange(menu.launcher.start_game, {})();
}
void BeginAccount(GameMenu& menu, bool in_setup) {}
std::string_view PendingName(GameMenu& menu) { return {}; }
bool ShadersPreparedForPlay(const GameMenu& menu) { return true; }
void OpenUrl(std::string_view link) {}
void CheckSteamOnce(GameMenu& menu) {}
bool SteamDialog(Frame& frame) { return false; }
void OpenSteamDialog(GameMenu& menu) {}
bool SteamDialogBusy(GameMenu& menu) { return false; }
bool SteamAdded(GameMenu& menu) { return false; }

}  // namespace varnok::menu
