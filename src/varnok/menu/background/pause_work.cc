/*
 * Brings the menu's pause back after a row was handed to the game's own menu, and ends a change of
 * team with the game's suicide. Both parts wait for a time stored in the menu's state and clear it
 * when they are done. The reopening holds `pad_mutex` throughout, as its state and the pending
 * input are shared with the pad.
 */
#include "qor/logging/log.h"
#include "varnok/kit/list_shot/list_shot.h"
#include "varnok/menu/background/background.h"
#include "varnok/menu/core/game_items.h"
#include "varnok/menu/core/game_menu.h"

namespace varnok::menu {
namespace {

// The game repeats its signal for as long as its own pause is up.
constexpr std::chrono::milliseconds kSignalLife(2500);
constexpr int kGamePauseList = 1;
constexpr int kListLooks = 4;
constexpr std::chrono::milliseconds kListLookInterval(400);

// When it does not show, the next look is set, or none after the last.
bool PauseListShows(Reopen& reopen) {
  if (VnListShotShowing(kGamePauseList, kPauseItems[reopen.item].game_item)) return true;
  // From 0 tries, looks one to three each set another 400 ms later; the fourth clears `wait_list`
  // and leaves `at` empty.
  reopen.wait_list = ++reopen.tries < kListLooks;
  reopen.at =
      reopen.wait_list ? std::optional(qor::Clock::now() + kListLookInterval) : std::nullopt;
  return false;
}

}  // namespace

void ReopenPause(GameMenu& menu) {
  std::lock_guard lock(menu.pad_mutex);
  Reopen& reopen = menu.reopen;
  if (reopen.item < 0 || !reopen.at || qor::Clock::now() < *reopen.at) return;

  if (reopen.to_main_menu) {
    menu.page = Page::kMainMenu;
    menu.row = reopen.item;
    menu.open = true;
  } else if (!menu.GameSignalledWithin(kSignalLife)) {
    QOR_LOG_INFO("VN pause: VN's own pause is closed: ours stays closed");
  } else if (reopen.wait_list && !PauseListShows(reopen)) {
    return;
  } else {
    menu.OpenPause(reopen.item);
  }
  // Only the waiting branch returns before this. Dropping the pending input keeps presses gathered
  // meanwhile from acting on the page that has just opened.
  reopen = {};
  menu.pending.Clear();
}

void CheckSideChange(GameMenu& menu, DriverStage stage) {
  SideChange& change = menu.side_change;
  if (change.suicide_check_at <= 0 || ImGui::GetTime() < change.suicide_check_at) return;
  // Disarmed before the outcome is known, so that the check runs once for a change.
  change.suicide_check_at = -1;
  const int team = menu.game->Team();
  if (stage == kStageMatch && menu.page != Page::kJoining && team == change.suicide_team) {
    QOR_LOG_INFO("VN pause: the game's suicide after the change of team, to spawn at the new base");
    menu.game->SuicideNow();
  } else {
    QOR_LOG_INFO("VN pause: no change of team to team {} (now {}): no suicide", change.suicide_team,
                 team);
  }
}

}  // namespace varnok::menu
