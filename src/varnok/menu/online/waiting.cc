/*
 * Gives these pages, ticks and openers bodies that do nothing, so calling one draws nothing, opens
 * nothing and posts nothing.
 */
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/online/online.h"

namespace varnok::menu {

void PrivateMatchPage(Frame& frame) {}
void PauseA1Page(Frame& frame) {}
void ScoreboardPage(Frame& frame) {}
void StatsPage(Frame& frame) {}
void AchievementsPage(Frame& frame) {}
void LeaderboardsPage(Frame& frame) {}
void FriendsPage(Frame& frame) {}
// `{}` is false: this page never asks for typed text.
bool PrivateMatchTakesText(GameMenu& menu) { return {}; }
void OpenPrivateMatch(GameMenu& menu) {}
void OpenAchievements(GameMenu& menu, bool from_pause) {}
void OpenLeaderboards(GameMenu& menu, bool from_pause) {}
void PrivateMatchTick(GameMenu& menu) {}
void HostLanAtStartTick(GameMenu& menu) {}
// The lowest rank, whatever the settings hold.
int Rank(const Settings& settings) { return 1; }
void SendLeaderboard(GameMenu& menu, std::string_view cause) {}
void PostMatchScore(GameMenu& menu) {}

}  // namespace varnok::menu
