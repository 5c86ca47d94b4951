// Follows and steers the game's own menus. What is queued here reaches the game at its next pad
// read. Any thread; the driver's lock is never held while other code runs.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace varnok {

enum DriverStage : int {
  kStageTitle = 0,
  kStageSignIn = 1,
  kStageMainMenu = 2,
  kStageWalking = 3,  // Through the game's menus to a server.
  kStageJoining = 4,  // Also the tutorial.
  kStageMatch = 5,
  kStageFailed = 6,
  kStageLeaving = 7,
};

DriverStage MenuDriverStage();
bool InMatch();
// In a match whose level is ready and has settled.
bool LevelLoaded();
bool LoadingScreenShown();

// The game is given `target` as it stands.
void StartAutoJoin(std::string_view target);
void StartTutorial();
void LeaveMatch();
void SuicideNow();

void GameCommand(std::string_view command, std::string_view arguments = {});
// The path of a function of the game's Flash menus, or "method:<object>|<method>".
void FlashCall(std::string_view call);

// Passes the title or the sign-in screen, and does nothing elsewhere.
void PressStartForPlayer();
// Opens the game's own pause and chooses that action, in place of any presses that still wait.
void RunPauseAction(int action);
// Presses each mask of pad buttons in turn.
void PressVn(const std::vector<uint16_t>& masks);

struct ScoreTally {
  int count = 0;
  double total = 0;
};

// By the event's name, since the last call.
std::map<std::string, ScoreTally> TakeScoreEvents();

// The rest is for the hooks.

// What the driver wants of one pad read.
struct DriverTurn {
  DriverStage stage = kStageTitle;
  bool level_loaded = false;
  // The player's own input would get in its way.
  bool is_walking = false;
  uint16_t buttons = 0;
  // "cmd:<command>|<arguments>", or what FlashCall was given.
  std::vector<std::string> calls;
  bool shows_game_menu = false;
  bool shows_lost_notice = false;
};

DriverTurn TakeDriverTurn(bool may_sign_in);

inline constexpr std::string_view kCommandPrefix = "cmd:";
// The user-interface call that the game makes while a menu screen of its own is up.
inline constexpr std::string_view kMenuScreenCall = "couch";

void NoteUserInterfaceCall(std::string_view name);
void NoteScoreEvent(std::string_view name, double points);

}  // namespace varnok
