/*
 * Gives the menu's pages, its pop-up and its actions bodies that return at once and leave their
 * arguments alone, with the menu page as the one exception.
 */
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/home/home.h"

namespace varnok::menu {

void IntroPage(Frame& frame) {}
// Clears the open flag whenever it is drawn, so the menu closes instead of staying on this page.
void MenuPage(Frame& frame) { frame.menu.open = false; }
void HelpPage(Frame& frame) {}
void ControlsPage(Frame& frame) {}
void CreditsPage(Frame& frame) {}
void ProjectsPage(Frame& frame) {}
void ReportPage(Frame& frame) {}
void StartingPage(Frame& frame) {}
void UpdatePage(Frame& frame) {}
void WhatsNewPopup(Frame& frame) {}
void OpenHelp(GameMenu& menu) {}
void OpenControls(GameMenu& menu, bool from_pause) {}
void OpenProjects(GameMenu& menu) {}
void QuickPlay(GameMenu& menu) {}
void CheckForUpdateWhenStale(GameMenu& menu) {}
void StartGameFromLauncher(GameMenu& menu) {}
void CheckForUpdate(GameMenu& menu, std::string_view cause) {}
void AskToUpdate(GameMenu& menu, std::string_view version, std::string_view server_name) {}
// Gives an empty note whatever the menu holds.
std::string UpdateNote(GameMenu& menu) { return {}; }

}  // namespace varnok::menu
