// The online pages and the joining of a server, as the frame and the other pages see them.
#pragma once

#include <string_view>

namespace varnok {
class Settings;
struct ServerInfo;
}  // namespace varnok

namespace varnok::menu {

class GameMenu;
struct Frame;

void BrowserPage(Frame& frame);
// Where the questions and the password card over the browser put their taped top edge: in the gap
// between its heading, whose lettering keeps to the left, and its tabs, above the table's headers.
inline constexpr float kBrowserCardTop = 140;
void PrivateMatchPage(Frame& frame);
void JoiningPage(Frame& frame);
void LeavingPage(Frame& frame);
void PauseA1Page(Frame& frame);
void ScoreboardPage(Frame& frame);
void StatsPage(Frame& frame);
void AchievementsPage(Frame& frame);
void LeaderboardsPage(Frame& frame);
void FriendsPage(Frame& frame);

// Whether one of the page's text fields has the keyboard.
bool BrowserTakesText(GameMenu& menu);
bool PrivateMatchTakesText(GameMenu& menu);

// Each shows its page from the start.
void OpenBrowser(GameMenu& menu);
void OpenPrivateMatch(GameMenu& menu);
void OpenAchievements(GameMenu& menu, bool from_pause);
void OpenLeaderboards(GameMenu& menu, bool from_pause);

// The questions on the way to a server. Each lowers its mark in the menu's `popups` when answered.
void OwnBackendPopup(Frame& frame);
void ExperimentalPopup(Frame& frame);
void TickPopup(Frame& frame);
void PasswordPopup(Frame& frame);

void Join(GameMenu& menu, const ServerInfo& server);
// For a server that the main registry does not list: before the game starts this run moves to its
// backend, and after that the player is asked to start again there.
void JoinOnOwnBackend(GameMenu& menu, std::string_view backend, const ServerInfo& server);
// False when no listed server has room.
bool QuickJoin(GameMenu& menu);

// For each frame of the open menu.
void PrivateMatchTick(GameMenu& menu);
void TickRejoinTick(GameMenu& menu);
void OwnBackendLeaveTick(GameMenu& menu);
void HostLanAtStartTick(GameMenu& menu);

// From 1 to 23.
int Rank(const Settings& settings);
// Each posts in the background: the player's totals, and the score in the joined match.
void SendLeaderboard(GameMenu& menu, std::string_view cause);
void PostMatchScore(GameMenu& menu);

}  // namespace varnok::menu
