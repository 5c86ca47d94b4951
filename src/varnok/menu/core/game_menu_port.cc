// What the game's threads tell the menu. A request to show a page waits for the next frame, so that
// only the UI thread changes what the pages read.
#include "qor/logging/log.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/settings/settings_page.h"

namespace varnok::menu {
namespace {

// The help page or one that it opened, not the controls of the pause.
bool InFieldManual(const GameMenu& menu) {
  const Page page = menu.page;
  return page == Page::kHelp || page == Page::kCredits ||
         (page == Page::kControls && !menu.from_pause.controls);
}

}  // namespace

bool GameMenu::IsPassing() const {
  std::lock_guard lock(pad_mutex);
  return reopen.item >= 0;
}

void GameMenu::Pad(uint16_t buttons, int16_t x, int16_t y, bool from_game) {
  std::lock_guard lock(pad_mutex);
  if (from_game) pending.game_pad_at = qor::Clock::now();
  const uint16_t pressed = pending.NoteHeld(buttons, x, y);
  if (IsOpen()) {
    pending.Add(pressed);
  } else if (pressed != 0) {
    Passing(reopen, pressed);
  }
}

void GameMenu::NoteDeviceInMatch(bool keyboard) {
  const Device used = keyboard ? Device::kKeyboardAndMouse : Device::kController;
  if (IsOpen() || input.device.exchange(used) == used) return;
  QOR_LOG_INFO("VN prompts: now the {}'s (in the match)", DeviceName(used));
}

bool GameMenu::GameSignalledWithin(qor::Clock::duration time) const {
  const qor::Clock::time_point last = game_menu_signal_at_;
  return last != qor::Clock::time_point() && qor::Clock::now() - last <= time;
}

void GameMenu::NoteGameSignal() {
  const bool repeated = GameSignalledWithin(std::chrono::seconds(3));
  game_menu_signal_at_ = qor::Clock::now();
  game->NoteGameMenu();
  if (repeated) return;
  QOR_LOG_INFO("VN menu: the game's own menu screen is up (its couch call){}",
               game->InMatch() ? ", in a match" : "");
}

void GameMenu::AskToShow(Show what) {
  std::lock_guard lock(pad_mutex);
  if (shows_.empty() || shows_.back() != what) shows_.push_back(what);
  show_asked_ = true;
}

void GameMenu::ShowWhatWasAsked() {
  if (!show_asked_) return;
  std::lock_guard lock(pad_mutex);
  for (Show what : std::exchange(shows_, {})) {
    switch (what) {
      case Show::kGameMenu:
        ShowMainMenu();
        break;
      case Show::kPauseMenu:
        OpenPause();
        break;
      case Show::kLostNotice:
        page = Page::kLeaving;
        leaving = {.lost_notice = true, .since = ImGui::GetTime()};
        open = true;
        break;
    }
  }
  show_asked_ = false;
}

void GameMenu::ShowMainMenu() {
  if (!std::exchange(game_menu_seen, true)) send_game_settings_ = true;
  // The game's thread asks once its turn is over, and that turn may have started a join or the
  // tutorial, or even the match: the main menu it asked for is gone by then.
  const DriverStage stage = game->MenuDriverStage();
  if (stage != kStageMainMenu) {
    QOR_LOG_INFO("VN menu: the game's main menu, asked for, is left already (stage {}): not shown",
                 static_cast<int>(stage));
    return;
  }
  open = true;
  if (page != Page::kStarting) {
    if (OnLauncherPage() || (page == Page::kJoining && !join.walk_failed)) return;
    from_pause.settings = false;
    leaving.lost_notice = false;
    if (own_backend.joined && !own_backend.host.empty() && !join.walk_failed)
      own_backend.over = true;
    // The game reaches its menu in its own time: a player browsing servers or reading the field
    // manual stays there, whose way back leads to the main menu.
    if (page == Page::kBrowser || InFieldManual(*this)) return;
  }
  page = Page::kMainMenu;
  row = 0;
}

}  // namespace varnok::menu
