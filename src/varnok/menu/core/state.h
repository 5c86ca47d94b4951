// The state that the menu's frame and its pages share, by topic. What only one group of pages needs
// lies with them. Times are ImGui's, in seconds. UI thread only, unless said otherwise.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "qor/base/clock.h"

namespace qor::ui {
class Window;
}

namespace varnok::menu {

// What the application lends the menu. Any of them may be empty.
struct Shell {
  std::function<void(bool)> set_fullscreen;
  // Ends the program, after this frame.
  std::function<void()> quit;
  std::function<qor::ui::Window*()> main_window;
  std::function<std::filesystem::path()> game_folder;
};

// The menu before the game.
struct LauncherState {
  // The menu runs as the launcher; cleared when the game is started.
  bool mode = false;
  // The game may not sign in until the player has started it.
  bool holds_game = false;
  bool game_started = false;
  // The player asked for the game from the home page, for a join or the tutorial.
  bool game_start_asked = false;
  // The stored pipelines are made behind the joining page, not on the shaders page.
  bool shaders_behind_join = false;
  // When the starting page was opened.
  double starting_since = 0;
  std::function<void()> start_game;
  // Negative until the intro's first frame.
  double intro_started_at = -1;
  // Where the first-time setup installs the game, and who is told the folder that it ends with.
  std::filesystem::path setup_game_folder;
  std::function<void(std::filesystem::path)> setup_done;
};

// The stored pipelines are still being made while the menus show.
struct ShaderState {
  bool behind_menus = false;
  double behind_since = 0;
};

// A short message on the home and pause pages.
struct Notice {
  std::string text;
  double at = -100;
};

// What the settings page shows.
struct SettingsView {
  static constexpr int kTabCount = 6;

  int tab = 0;
  int controls_sub_page = 0;
  float scroll = 0;
  // It was opened from the launcher's home, and counts as a launcher page. Any thread.
  std::atomic<bool> from_launcher = false;
};

// While `recording`, changes of flags wait in `recorded` for the player to apply them.
struct FlagRecorder {
  bool recording = false;
  std::map<std::string, std::string, std::less<>> recorded;
};

// Which pages were opened from the pause page. They go back to it, and Start closes the menu there.
struct FromPause {
  bool achievements = false;
  bool leaderboards = false;
  bool controls = false;
  bool browser = false;
  bool settings = false;
};

struct PauseState {
  int row = 0;
  // The side panel is open.
  bool panel = false;
  // The open confirmation; -1 for none.
  int confirm = -1;
  double opened_at = 0;
};

// A change of team that was asked for on the pause page, and when to see whether it came about.
struct SideChange {
  double suicide_check_at = -1;
  int suicide_team = 0;
};

struct LeavingState {
  // The connection was lost; the player did not ask to leave.
  bool lost_notice = false;
  double since = 0;
};

// The server or the tutorial that is being joined or played.
struct JoinState {
  std::string name;
  std::string map;
  std::string address;
  // The registry's id of the server; empty for the tutorial.
  std::string joined_gid;
  double reserved_at = -1000;
  // The server's name for the menu driver, until the game's main menu is reached.
  std::string walk_target;
  bool walk_failed = false;
  // It began before the game had reached its menus.
  bool waits_for_game = false;
  bool in_tutorial = false;
  // The tutorial starts once the game's main menu is reached.
  bool tutorial_pending = false;
  // The server whose experimental rate the player has accepted, or that is joined without asking.
  std::string join_address;
  // A server that the previous run asked to join, and until when to look for it.
  std::string rejoin_address;
  double rejoin_until = 0;
};

// Quick play waits until then for a server list newer than that round.
struct QuickJoinWait {
  double until = 0;
  uint64_t round = 0;
};

struct MatchState {
  double score = 0;
  double started_at = -1;
};

// A server's own backend, which this run uses in place of the main one.
struct OwnBackend {
  // Empty on the main backend.
  std::string host;
  // The host of the backend that direct connect or the LAN list last aimed at.
  std::string restart_backend;
  // The port of a server to join there, and until when to look for it.
  std::string join;
  double join_until = 0;
  // A server there was joined, and its match is over.
  bool joined = false;
  bool over = false;
};

// The questions that the frame draws over any page, in their order of precedence.
struct Popups {
  bool Any() const { return update || restart || experimental || tick || password || whats_new; }

  bool update = false;
  bool restart = false;
  bool experimental = false;
  bool tick = false;
  bool password = false;
  bool whats_new = false;
};

// Why the update question was raised.
struct UpdateRequest {
  // Empty when the servers did not name it.
  std::string server_version;
  std::string reason;
  // The update page was opened by its answer.
  bool from_popup = false;
};

struct WhatsNew {
  // The program has been updated since the player last saw the notes.
  bool pending = false;
  std::string previous_version;
};

// A row that is handed to the game's own menu, after which this one reopens. Under the menu's
// `pad_mutex`, since the game's input thread follows it.
struct Reopen {
  // In `kMainItems` or `kPauseItems`; -1 when nothing is handed over.
  int item = -1;
  bool to_main_menu = false;
  std::optional<qor::Clock::time_point> at;
  // The game's pause list must show again first; how often it did not.
  bool wait_list = false;
  int tries = 0;
  // How far the player has gone into the game's screens.
  int depth = 0;
  bool backed_out = false;
};

}  // namespace varnok::menu
