// The home page and the pages beneath it, as the frame and the other pages see them.
#pragma once

#include <string>
#include <string_view>

namespace varnok::menu {

class GameMenu;
struct Frame;

void IntroPage(Frame& frame);
// Home, before and during the game.
void MenuPage(Frame& frame);
void HelpPage(Frame& frame);
void ControlsPage(Frame& frame);
void CreditsPage(Frame& frame);
void ProjectsPage(Frame& frame);
void ReportPage(Frame& frame);
void StartingPage(Frame& frame);
void UpdatePage(Frame& frame);
void WhatsNewPopup(Frame& frame);

// Leaves launcher mode and starts the game.
void StartGameFromLauncher(GameMenu& menu);

void CheckForUpdate(GameMenu& menu, std::string_view cause);
// Raises the update question, for a server that needs that version.
void AskToUpdate(GameMenu& menu, std::string_view version, std::string_view server_name);
// The version and the state of its update, for the foot of the pages.
std::string UpdateNote(GameMenu& menu);

}  // namespace varnok::menu
