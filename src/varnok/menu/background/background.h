// The work that the menu's frame does whatever page shows. Each is called in every frame, and costs
// next to nothing until its time has come.
#pragma once

#include "varnok/guest/menu_driver.h"

namespace varnok::menu {

class GameMenu;

// Takes the registry's answer to a newly chosen soldier name, or gives up on it.
void WatchNameCheck(GameMenu& menu);
// The game signs in only when the player has started it and has a settled name.
void UpdateSignInPermission(GameMenu& menu);

// Folds the game's score events and the time played into the statistics.
void UpdateWalk(GameMenu& menu, DriverStage stage, float frame_seconds);

// Notes what the renderer finds out: its pipelines' progress, the GPU's speed and its upscalers.
void WatchRenderer(GameMenu& menu, float frame_seconds);

// Comes back from a row that was handed to the game's own menu.
void ReopenPause(GameMenu& menu);
// Leads a join or the tutorial through the game's menus, behind the joining page.
void FollowDriver(GameMenu& menu, DriverStage stage);
// After a change of team, takes the player to the new base.
void CheckSideChange(GameMenu& menu, DriverStage stage);
// For VN_AUTO_JOIN.
void AutoJoinOnce(GameMenu& menu);
// For a quick play that waits for the server list.
void FinishQuickJoin(GameMenu& menu);

// Tells the game the saved values of its own options.
void SendGameSettings(GameMenu& menu);
void UpdateMenuMusic(GameMenu& menu, DriverStage stage);

// The scripts of VN_PAUSE_TEST and VN_MENU_STEPS.
void PlayScripts(GameMenu& menu);

}  // namespace varnok::menu
