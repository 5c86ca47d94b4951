#pragma once

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qor/ui/imgui_dialog.h"
#include "qor/ui/key_names.h"
#include "varnok/menu/api/ports.h"
#include "varnok/menu/core/frame.h"
#include "varnok/menu/core/game_link.h"
#include "varnok/menu/core/input_reader.h"
#include "varnok/menu/core/page.h"
#include "varnok/menu/core/state.h"
#include "varnok/menu/core/state_store.h"
#include "varnok/online/registry/server_list.h"
#include "varnok/settings/saved_flags.h"
#include "varnok/settings/settings.h"

namespace varnok::menu {

// The front end's one dialog: launcher, setup, main menu and pause menu. It keeps what its pages
// share and runs them; see the README beside "core". UI thread only: other threads come in through
// "varnok/menu/api/menu_api.h".
class GameMenu final : public qor::ui::ImGuiDialog, public MenuPort {
 public:
  // A variable to hand to the next run; without a value it is removed.
  struct HandOver {
    std::string name;
    std::optional<std::string> value;
  };

  // It starts open, on the shaders page.
  GameMenu(qor::ui::ImGuiDrawer* drawer, std::filesystem::path settings_file, Shell callbacks,
           std::unique_ptr<GameLink> link);
  ~GameMenu() override;

  // The menu's one record of that type, made on first use: where pages keep their own state.
  template <typename Record>
  Record& State() {
    return states_.Get<Record>();
  }

  // Logs the page's name when it differs from the last.
  void NotePage(std::string_view name);
  void ShowNotice(std::string text);
  // Null when there is none.
  qor::ui::Window* window() const { return shell.main_window ? shell.main_window() : nullptr; }
  // Opens the pause page on that row.
  void OpenPause(int pause_row = 0);
  // Back to the game, from the pause page or one beneath it. True when the menu was open.
  bool ClosePause(std::string_view cause);

  // A flag as the player has chosen it: the recorded value, else the saved one, else the flag's.
  std::string Cvar(std::string_view flag) const;
  // Saves and applies the value, or only records it while `recorder` is recording.
  void SetCvar(std::string_view flag, std::string_view value);
  // One of the game's own options, as saved.
  std::string GameValue(std::string_view section, std::string_view option,
                        std::string_view fallback) const;
  // After a game option has been stored.
  void RefreshGameFlipY();
  // The game is starting with the present flags: takes them into `start_values`.
  void NoteStartValues();
  // Switches the renderer's night look off; no server has it.
  void SetJoinedServerNight();

  // Of the screen in use, in whole Hz; 0 when unknown.
  int ScreenRefresh() const;
  std::vector<std::string> OfferedRates() const;
  std::string EffectiveFrameRate() const;
  void ApplyFrameRate();

  // Lists and joins on that backend for the rest of the run.
  void UseOwnBackend(std::string host);
  // Saves, starts the program again with those variables, and quits. When the new process does not
  // start, the variables are put back and the answer is false.
  bool Restart(const std::vector<HandOver>& variables = {});

  // MenuPort. Any thread, but for the last three.
  bool IsOpen() const override { return open || show_asked_; }
  bool HoldsPad() const override { return IsOpen() || closing_keys_held_; }
  bool ShowsLauncher() const override { return open && OnLauncherPage(); }
  bool KeyboardLast() const override { return input.keyboard_last(); }
  bool LookInverted() const override { return game_flip_y_; }
  bool IsPassing() const override;
  bool LauncherWalks() const override { return walks; }
  void Pad(uint16_t buttons, int16_t x, int16_t y, bool from_game) override;
  void AskToShow(Show what) override;
  void NoteDeviceInMatch(bool keyboard) override;
  void NoteGameSignal() override;
  std::string Setting(std::string_view key, std::string_view fallback) const override;
  bool SaveSetting(std::string_view key, std::string_view value) override;
  std::filesystem::path UserDir() const override { return settings.file.parent_path(); }

  // Whether the game has said within that time that its own menu is up.
  bool GameSignalledWithin(qor::Clock::duration time) const;

  const Shell shell;
  const std::unique_ptr<GameLink> game;
  Settings settings;
  ServerList server_list;
  PageTable pages = Pages();

  // Only the UI thread writes these three.
  std::atomic<bool> open = true;
  std::atomic<Page> page = Page::kShaders;
  // The game's menu driver may sign in.
  std::atomic<bool> walks = false;

  // The selection of the page that shows, and that of the home page.
  int row = 0;
  int menu_row = 0;
  // Which of a question's two answers has the focus.
  int question_focus = 0;
  // The game has reached its own main menu at least once.
  bool game_menu_seen = false;
  // When the soldier name's check began; 0 when none runs.
  double name_check_at = 0;
  // The start-time settings as this run has them, by their keys in `settings`.
  std::map<std::string, std::string, std::less<>> start_values;

  InputReader input;
  LauncherState launcher;
  ShaderState shaders;
  Notice notice;
  SettingsView settings_view;
  FlagRecorder recorder;
  FromPause from_pause;
  PauseState pause;
  SideChange side_change;
  LeavingState leaving;
  JoinState join;
  QuickJoinWait quick_join;
  MatchState match;
  OwnBackend own_backend;
  Popups popups;
  UpdateRequest update_request;
  WhatsNew whats_new;

  // Guards the two records below. It is never held while a page is drawn.
  mutable std::mutex pad_mutex;
  PendingInput pending;
  Reopen reopen;

 private:
  void LoadSettings();
  void TakeRestartHandOver();
  bool OnLauncherPage() const;
  std::string ChosenFrameRate() const;
  std::string SavedCvar(std::string_view flag) const;

  void ShowWhatWasAsked();
  void ShowMainMenu();

  void OnDraw(ImGuiIO& io) override;
  void RunBackgroundWork(const ImGuiIO& io);
  void RunWorkWhileOpen();
  void DropStaleInput();
  void ReadHostPads();
  Input GatherInput(const ImGuiIO& io);
  bool StartClosesMenu() const;
  void WatchClosingKeys(bool was_open);
  void DrawWindow(ImGuiIO& io, const Input& pressed);
  const PageInfo& CurrentPage() const;

  // What other threads have asked to show since the last frame, under `pad_mutex`.
  std::vector<Show> shows_;
  std::atomic<bool> show_asked_ = false;
  std::atomic<qor::Clock::time_point> game_menu_signal_at_{};
  std::atomic<bool> game_flip_y_ = false;

  bool send_game_settings_ = false;
  bool input_reset_done_ = false;
  bool host_pad_active_ = false;
  // The keys pressed in the frame that closed the menu, as long as they are held: Space, P and
  // others are the game's too, which gets its pad again once they are let go.
  qor::ui::KeySet closing_keys_;
  std::atomic<bool> closing_keys_held_ = false;
  int frame_cap_seen_ = -1;
  std::string frame_rate_applied_;
  std::string noted_page_;
  // The pages read many flags in every frame; reading them is what a const member does.
  mutable SavedFlags saved_flags_{settings};
  StateStore states_;
};

}  // namespace varnok::menu
