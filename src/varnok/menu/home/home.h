// The home page and the pages beneath it, as the frame and the other pages see them.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace varnok::menu {

class GameMenu;
struct Frame;

// The rows of the home page, as the menu's `menu_row` counts them.
enum HomeRow {
  kHomeQuickPlay,
  kHomeBrowser,
  kHomeCustomMatch,
  kHomeUnlockables,
  kHomeStats,
  kHomeLeaderboards,
  kHomeAchievements,
  kHomeSettings,
  kHomeHelp,
  kHomeUpdate,
  kHomeReport,
  kHomeProjects,
  kHomeQuit,
  kHomeRowCount,
};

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

// Each shows its page from the start.
void OpenHelp(GameMenu& menu);
void OpenControls(GameMenu& menu, bool from_pause);
void OpenProjects(GameMenu& menu);

// Joins the busiest server with room, after waiting for a list if there is none yet.
void QuickPlay(GameMenu& menu);
// Leaves launcher mode and starts the game.
void StartGameFromLauncher(GameMenu& menu);

void CheckForUpdate(GameMenu& menu, std::string_view cause);
// Checks when the last check is six hours old, unless an install has failed. For each frame of a
// page on which players linger.
void CheckForUpdateWhenStale(GameMenu& menu);
// Raises the update question, for a server that needs that version.
void AskToUpdate(GameMenu& menu, std::string_view version, std::string_view server_name);
// The update page's heading and the text beneath it, for the update's state now.
struct UpdateWording {
  std::string heading;
  std::string body;
};
UpdateWording UpdatePageWording(const GameMenu& menu);
// The version and the state of its update, for the foot of the pages. Valid until the next call.
std::string_view UpdateNote(GameMenu& menu);

// The log file that this run writes, which the report page shows.
std::filesystem::path LogFile(const GameMenu& menu);

}  // namespace varnok::menu
