/*
 * Decides what the home page does unasked. MenuPage calls the ticks in each frame: one may start
 * an update check, one moves to the update page, one opens the what's-new pop-up, and one joins
 * the server that was asked for before a restart. They go by the updater's current status and by
 * records in the menu's state, and an open dialog holds back the page change and the pop-up.
 * UpdateCheckDue takes its inputs as arguments and changes only the retry record, apart from the
 * menu itself.
 */
#include "varnok/menu/home/home_ticks.h"

#include <algorithm>
#include <array>

#include "qor/logging/log.h"
#include "varnok/app/info/version.h"
#include "varnok/menu/core/game_menu.h"
#include "varnok/menu/home/home.h"
#include "varnok/menu/home/home_state.h"
#include "varnok/menu/online/online.h"
#include "varnok/menu/setup/setup.h"
#include "varnok/update/update.h"

namespace varnok::menu {
namespace {

using update::State;

// Before each automatic re-check, by the number made so far; the last repeats.
constexpr std::array<double, 6> kWaits{0, 30, 60, 120, 300, 600};
constexpr int kFailedRetries = 3;
constexpr double kStaleAnswer = 600;
constexpr double kSixHours = 21600;
constexpr double kOwnBackendPatience = 25;

// Gives the reason for a check if one is due, and counts it. The first is due at once, the next 30
// seconds later, then 60, up to 600 for each one after that.
std::optional<std::string_view> Recheck(UpdateChecks& checks, double now, bool failed) {
  const double wait = kWaits[std::min<size_t>(checks.retries, kWaits.size() - 1)];
  if (now - checks.retry_at < wait) return std::nullopt;
  ++checks.retries;
  checks.retry_at = now;
  return failed ? "at the main menu, the last download failed"
                : "at the main menu, the last check had no answer";
}

UpdateSeen SeeUpdate() {
  const update::Status& status = update::Get();
  const State state = status.state;
  return {.state = state,
          .up_to_date = state == State::Checked && status.MessageIs(update::kUpToDate),
          .install_failed = status.InstallFailed()};
}

}  // namespace

std::optional<std::string_view> UpdateCheckDue(const UpdateSeen& seen, UpdateChecks& checks,
                                               double now, double gap) {
  const State state = seen.state;
  // A failed install asks for no check at all, not even after six hours.
  if (state == State::Failed && seen.install_failed) return std::nullopt;
  // Failures and unanswered checks share one counter, so unanswered ones use up these three tries
  // too. A check that is not due yet falls through to the six-hour rule.
  if (state == State::Failed && checks.retries < kFailedRetries) {
    if (auto reason = Recheck(checks, now, /*failed=*/true)) return reason;
  } else if (state == State::Checked && !seen.up_to_date) {
    if (auto reason = Recheck(checks, now, /*failed=*/false)) return reason;
  } else if (state == State::Checked && gap > 0.5 && now - checks.checked_at > kStaleAnswer) {
    return "the main menu reached, the last answer is over ten minutes old";
  }
  if (now - checks.checked_at > kSixHours) return "six hours since the last one";
  return std::nullopt;
}

void UpdateOnMenu(GameMenu& menu, double now, double gap) {
  if (const auto reason = UpdateCheckDue(SeeUpdate(), menu.State<UpdateChecks>(), now, gap)) {
    CheckForUpdate(menu, *reason);
  }
}

bool HomeHeld(GameMenu& menu) {
  return menu.State<QuitQuestion>().open || menu.popups.update || SteamDialogBusy(menu);
}

void ReadyUpdateJump(GameMenu& menu) {
  if (update::Get().state != State::Ready || HomeHeld(menu)) return;
  // Jumps only from the two home pages, so a page opened meanwhile is not taken away.
  const Page shown = menu.page;
  if (shown == Page::kLauncherHome || shown == Page::kMainMenu) menu.page = Page::kUpdate;
}

void WhatsNewTick(GameMenu& menu) {
  WhatsNew& pending = menu.whats_new;
  // Nothing is lost by waiting: `pending` stays set until the notes can be shown.
  if (!pending.pending || menu.popups.whats_new || HomeHeld(menu)) return;
  const State state = update::Get().state;
  if (!ShadersPreparedForPlay(menu) || state == State::Ready || state == State::Installing ||
      state == State::Installed) {
    return;
  }
  // Settled before the notes are looked up, so a version without any is not tried again in each
  // frame.
  pending.pending = false;
  menu.settings.Store("last_version", VnVersion());
  WhatsNewView& view = menu.State<WhatsNewView>();
  view.entries = ChangelogSince(pending.previous_version, VnVersion());
  const std::string_view before =
      pending.previous_version.empty() ? "?" : std::string_view(pending.previous_version);
  if (view.entries.empty()) {
    QOR_LOG_INFO("VN launcher: What's new: no notes for v{} (after v{}): not shown", VnVersion(),
                 before);
    return;
  }
  view.all = false;
  view.scroll = 0;
  menu.popups.whats_new = true;
  QOR_LOG_INFO("VN launcher: What's new opened (v{} after v{}: {} version{})", VnVersion(), before,
               view.entries.size(), view.entries.size() == 1 ? "" : "s");
}

void OwnBackendTick(GameMenu& menu, double now) {
  OwnBackend& own = menu.own_backend;
  if (own.join.empty() || !menu.launcher.mode) return;
  // Zero means that the wait has not begun; the first tick that gets here sets its end.
  if (own.join_until == 0) own.join_until = now + kOwnBackendPatience;
  // The colon makes the whole last part match: for "2302", "host:2302" fits but "host:12302" does
  // not. The size test below also demands something before the colon.
  const std::string key = ":" + own.join;
  const ServerList::Servers servers = menu.server_list.servers();
  const auto found = std::ranges::find_if(*servers, [&](const ServerInfo& server) {
    return server.address.size() > key.size() && server.address.ends_with(key);
  });
  if (found != servers->end()) {
    QOR_LOG_INFO("VN browser: on the backend at {}: joining {} as asked before the restart",
                 own.host, found->name);
    // Cleared before joining, so that the join is asked for only once.
    own.join.clear();
    Join(menu, *found);
  } else if (now > own.join_until) {
    own.join.clear();
    menu.ShowNotice(
        "That server is not on its backend's list any more. Open the server browser to see what "
        "is.");
  }
}

// In the other states, such as Installing, the row does nothing.
void UpdateNow(GameMenu& menu) {
  const State state = update::Get().state;
  if (state == State::Checked || state == State::Failed) {
    CheckForUpdate(menu, "the Update row");
  } else if (state == State::Ready) {
    menu.page = Page::kUpdate;
  }
}

}  // namespace varnok::menu
