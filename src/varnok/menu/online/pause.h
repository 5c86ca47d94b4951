// The pieces of the pause page (page 17), for the page and its tests. UI thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "varnok/input/map/capture_points.h"
#include "varnok/input/map/map_players.h"
#include "varnok/kit/buttons.h"
#include "varnok/menu/core/frame.h"
#include "varnok/online/comms/state/chat_state.h"
#include "varnok/online/registry/server_info.h"

namespace varnok::menu {

// The rows of the pause page, by their place.
enum PauseRow {
  kPauseResume,
  kPauseMySquad,
  kPauseChangeTeam,
  kPauseScoreboard,
  kPauseSettings,
  kPauseControls,
  kPauseLeaderboards,
  kPauseAchievements,
  kPauseExitGame,
  kPauseSuicide,
  kPauseRowCount,
};

// The map's view, which the player toggles and which outlasts the menu's closing.
struct PauseMapChoice {
  bool whole_battle = false;
};

// The page, its parts anchored to the window's edges: `left` to its left and `right` to its right.
// On a 16:9 window both are the ordinary stage.
struct PauseFrames {
  Frame& left;
  Frame& right;
};

// What a confirmation says.
struct PauseCardText {
  std::string_view title;
  std::string_view headline;
  std::string_view body;
  std::string_view primary;
  std::string_view secondary;
  // B or X.
  kit::Button secondary_button;
};

// 1 for the primary answer, 0 for the secondary or for backing out, -1 for none yet. `skip_a`
// leaves A unanswered, in the frame that opened the card.
int PauseCard(Frame& frame, bool skip_a, const PauseCardText& text);

// Asks the game to move the player to the other side, and the frame to see whether it did.
void ChangeTeamNow(GameMenu& menu);

// What the map shows, as the game was last read.
struct PauseMapData {
  std::vector<CapturePoint> points;
  std::vector<MapIcon> icons;
  std::vector<MapPlayer> players;
  std::optional<comms::CameraPose> camera;
  // 1 or 2; 0 while unknown.
  int own_team = 0;
  // Names the minimap picture; empty before the first level.
  std::string level_folder;
};
PauseMapData ReadPauseMapData();

// Where the page takes the map from: the running game, unless a test says otherwise.
struct PauseMapFeed {
  std::function<PauseMapData()> read = ReadPauseMapData;
};

// The map card, drawn when there is a capture point. `may_toggle` lets the player switch views.
void PauseMap(PauseFrames frames, const PauseMapData& data, bool may_toggle);

// The field report's first line: the server's name cut to 30 bytes, its rate, and its kind.
std::string FieldReportCaption(std::string_view joined_name,
                               const std::optional<ServerInfo>& server, int own_tick);

// The panel on the right: the match, the squad, the chat and a match hosted here.
void FieldReport(Frame& frame, const std::optional<ServerInfo>& server, std::string_view map_name,
                 int minutes);

}  // namespace varnok::menu
