/*
 * Moves a join or the tutorial along from the joining page, a little in each frame. At the main
 * menu stage the waiting target is handed to the game; at the match stage the page closes once the
 * loading screen shows or the wait for it runs out. The automatic join and the waiting quick play
 * both end in `QuickJoin`, once the server list can serve them.
 */
#include "qor/logging/log.h"
#include "varnok/app/info/mode.h"
#include "varnok/menu/background/background.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/online/online.h"
#include "varnok/settings/flags.h"

namespace varnok::menu {
namespace {

// The registry forgets a reservation, and the game's start may take longer than this.
constexpr double kReservationSeconds = 120;
// The joining page does not wait longer than this for the game's loading screen.
constexpr double kLoadingScreenSeconds = 10;

// Kept between frames: `seen_stage` is the stage of the previous frame, and `loading_seen_at` is
// empty except while the joining page is up in the match stage.
struct Joining {
  DriverStage seen_stage = kStageTitle;
  std::optional<double> loading_seen_at;
  bool auto_join = EnvSwitchOn("VN_AUTO_JOIN");
};

// At an age of 90 s nothing is sent, at 130 s the reservation is made again. A refusal is only
// logged: the time starts anew and the join goes on.
void RenewReservation(JoinState& join) {
  const double age = ImGui::GetTime() - join.reserved_at;
  if (age <= kReservationSeconds || join.joined_gid.empty()) return;
  const bool kept = ServerList::Reserve(join.joined_gid) == ServerList::Reservation::kHeld;
  QOR_LOG_INFO("VN join: the reservation made again after {:.0f} s: {}", age,
               kept ? "kept" : "refused");
  join.reserved_at = ImGui::GetTime();
}

void SetOffFromMainMenu(GameMenu& menu) {
  if (!menu.join.walk_target.empty()) {
    RenewReservation(menu.join);
    // The exchange empties the target, so that the next frame in this stage does not start the
    // walk again.
    menu.game->StartAutoJoin(std::exchange(menu.join.walk_target, {}));
  }
  if (std::exchange(menu.join.tutorial_pending, false)) {
    QOR_LOG_INFO("VN help: the tutorial (the game's startTutorial) after the game's start");
    menu.game->StartTutorial();
  }
}

void CloseWhenLoading(GameMenu& menu, std::optional<double>& seen_at) {
  if (!seen_at) seen_at = ImGui::GetTime();
  if (!menu.game->LoadingScreenShown() && ImGui::GetTime() - *seen_at < kLoadingScreenSeconds)
    return;
  menu.open = false;
  menu.page = Page::kMainMenu;
}

}  // namespace

void FollowDriver(GameMenu& menu, DriverStage stage) {
  Joining& joining = menu.State<Joining>();
  const DriverStage before = std::exchange(joining.seen_stage, stage);
  // Holds only in the frame of a return from a stage with a higher value, not for as long as the
  // main menu stage lasts.
  if (stage == kStageMainMenu && before > kStageMainMenu) menu.SetJoinedServerNight();

  if (menu.page != Page::kJoining || stage != kStageMatch) joining.loading_seen_at.reset();
  if (menu.page != Page::kJoining) return;
  if (stage == kStageMainMenu) SetOffFromMainMenu(menu);
  if (stage == kStageMatch) CloseWhenLoading(menu, joining.loading_seen_at);
  if (stage == kStageFailed) menu.join.walk_failed = true;
}

void AutoJoinOnce(GameMenu& menu) {
  bool& wanted = menu.State<Joining>().auto_join;
  if (!wanted || menu.page != Page::kMainMenu || FLAGS_vn_dev_no_auto_join.Get()) return;
  if (menu.server_list.servers()->empty()) return;
  // Cleared before the attempt, so that it is made once, whatever `QuickJoin` answers.
  wanted = false;
  QuickJoin(menu);
}

void FinishQuickJoin(GameMenu& menu) {
  if (menu.quick_join.until <= 0) return;
  // The list counts as fresh once the request count has passed `round`: with a round of 4, from 5
  // on.
  const bool listed = menu.server_list.list_requests() > menu.quick_join.round;
  if (!listed && ImGui::GetTime() <= menu.quick_join.until) return;
  menu.quick_join.until = 0;
  if (listed && QuickJoin(menu)) return;
  menu.ShowNotice(
      listed && menu.server_list.reachable()
          ? "No server has room right now. Try again in a moment, or open the server browser."
          : "The servers do not answer. Check your internet connection.");
}

}  // namespace varnok::menu
