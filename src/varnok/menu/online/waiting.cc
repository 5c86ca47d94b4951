#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/online/online.h"

namespace varnok::menu {

void BrowserPage(Frame& frame) {}
void PrivateMatchPage(Frame& frame) {}
void JoiningPage(Frame& frame) {}
void LeavingPage(Frame& frame) {}
void PauseA1Page(Frame& frame) {}
void ScoreboardPage(Frame& frame) {}
void StatsPage(Frame& frame) {}
void AchievementsPage(Frame& frame) {}
void LeaderboardsPage(Frame& frame) {}
void FriendsPage(Frame& frame) {}
bool BrowserTakesText(GameMenu& menu) { return {}; }
bool PrivateMatchTakesText(GameMenu& menu) { return {}; }
void OpenBrowser(GameMenu& menu) {}
void OpenPrivateMatch(GameMenu& menu) {}
void OpenAchievements(GameMenu& menu, bool from_pause) {}
void OpenLeaderboards(GameMenu& menu, bool from_pause) {}
void OwnBackendPopup(Frame& frame) {}
void ExperimentalPopup(Frame& frame) {}
void TickPopup(Frame& frame) {}
void PasswordPopup(Frame& frame) {}
void Join(GameMenu& menu, const ServerInfo& server) {}
bool QuickJoin(GameMenu& menu) { return {}; }
void PrivateMatchTick(GameMenu& menu) {}
void TickRejoinTick(GameMenu& menu) {}
void OwnBackendLeaveTick(GameMenu& menu) {}
void HostLanAtStartTick(GameMenu& menu) {}
int Rank(const Settings& settings) { return 1; }
void SendLeaderboard(GameMenu& menu, std::string_view cause) {}
void PostMatchScore(GameMenu& menu) {}

}  // namespace varnok::menu
