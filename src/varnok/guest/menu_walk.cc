/*
 * Follows the game through its menu stages and decides what to call and press. NoteCall changes
 * the stage on what the game reports and Advance on the time that has passed, both through Enter,
 * which restarts the stage's clock and count. Calls gather in `turn_` and presses in `presses_`
 * until TakeTurn hands them over. A join goes from walking to joining when a menu screen shows,
 * then to match when loading starts. There is no lock here, so callers must take turns.
 */
#include "varnok/guest/menu_walk.h"

#include <utility>

#include "qor/input/gamepad_state.h"
#include "qor/logging/log.h"

namespace varnok {
namespace {

using namespace std::chrono_literals;

constexpr auto kPressLength = 200ms;
constexpr auto kRetryInterval = 5s;
constexpr int kMaxRetries = 4;
constexpr auto kWalkLimit = 30s;
constexpr auto kJoinLimit = 60s;
constexpr auto kLeaveLimit = 10s;
constexpr int kMaxSignInClicks = 3;

constexpr std::string_view kStageNames[] = {"title",   "sign-in", "main menu", "walking",
                                            "joining", "match",   "failed",    "leaving"};

}  // namespace

// With two masks waiting, a read at 0 ms gives the first, one at 200 ms gives 0 and one at 400 ms
// gives the second. If the read due at 200 ms comes at 350 ms, the pause lasts until 550 ms.
uint16_t TimedPresses::Read(qor::Clock::time_point now) {
  if (now < next_change_ || IsIdle()) return held_;
  next_change_ = now + kPressLength;
  if (std::exchange(held_, 0) == 0) {
    held_ = waiting_.front();
    waiting_.pop_front();
  }
  return held_;
}

bool MenuWalk::IsLevelLoaded(Time now) const {
  // The second test ends the wait when progress reports go on after the level is ready: it then
  // counts as loaded just over 4 s later.
  return stage_ == kStageMatch && level_.is_ready &&
         (now - level_.progress_at > 1s || now - level_.ready_at > 4s);
}

void MenuWalk::Join(std::string_view target, Time now) {
  target_ = target;
  ReenterMainMenu();
  Enter(kStageWalking, now);
}

void MenuWalk::StartTutorial(Time now) {
  target_ = "Tutorial";
  QueueCommand("startTutorial", "");
  Enter(kStageJoining, now);
}

void MenuWalk::Leave() {
  // Makes OnConnectionLost leave without the lost notice. The next onStartLoading clears it.
  level_.exit_chosen = true;
  QueueCommand("doExitLevel", "");
}

void MenuWalk::QueueCommand(std::string_view command, std::string_view arguments) {
  QueueCall(fmt::format("{}{}|{}", kCommandPrefix, command, arguments));
}

void MenuWalk::Press(std::span<const uint16_t> masks) {
  for (const uint16_t mask : masks) presses_.Add(mask);
}

void MenuWalk::PressForPlayer() {
  // Only the sign-in screen has a limit, and presses from Advance count towards it too.
  if (stage_ == kStageTitle || (stage_ == kStageSignIn && attempts_ < kMaxSignInClicks)) {
    PressPastScreen();
  }
}

void MenuWalk::RunPauseAction(int action) {
  presses_.DropWaiting();
  presses_.Add(qor::input::kButtonStart);
  // The cast makes a negative action huge, so it fails the test too and just the pause opens.
  if (static_cast<size_t>(action) < game_.pause_actions.size()) Press(game_.pause_actions[action]);
}

void MenuWalk::NoteCall(std::string_view name, Time now) {
  if (name == kMenuScreenCall) {
    OnMenuScreen(now);
  } else if (name == "onStartLoading") {
    // Replaces the whole record, so that the last level's readiness and chosen exit do not carry
    // over.
    level_ = {.progress_at = now};
    Enter(kStageMatch, now);
  } else if (name == "loadTimeUpdate") {
    level_.progress_at = now;
  } else if (name == "gameIsReady" && IsLoading()) {
    level_.is_ready = true;
    level_.ready_at = now;
  } else if (name == game_.signing_in && stage_ == kStageTitle) {
    Enter(kStageSignIn, now);
  } else if (name == game_.leaving_level && stage_ == kStageMatch) {
    Enter(kStageLeaving, now);
  } else if (name == game_.connection_lost) {
    OnConnectionLost(now);
  }
}

DriverTurn MenuWalk::TakeTurn(bool may_sign_in, Time now) {
  // Without the game's words the driver would never learn when to stop pressing.
  may_sign_in &= !game_.signing_in.empty();
  // Goes first, so that a call or stage it brings about is part of this same turn.
  Advance(may_sign_in, now);
  DriverTurn turn = std::exchange(turn_, {});
  turn.stage = stage_;
  turn.level_loaded = IsLevelLoaded(now);
  turn.is_walking = stage_ == kStageWalking || (stage_ <= kStageSignIn && may_sign_in);
  turn.buttons = presses_.Read(now);
  return turn;
}

void MenuWalk::Enter(DriverStage stage, Time now) {
  QOR_LOG_INFO("VN menu driver: stage {} ({})", static_cast<int>(stage), kStageNames[stage]);
  stage_ = stage;
  entered_at_ = now;
  attempts_ = 0;
  // They were meant for a screen that has gone.
  presses_.DropWaiting();
  // Kept until the game's thread takes the turn, also when a stage follows at once: the menu
  // learns from it that the game's own menu has been up.
  turn_.shows_game_menu |= stage == kStageMainMenu;
}

void MenuWalk::OnMenuScreen(Time now) {
  switch (stage_) {
    case kStageTitle:
    case kStageSignIn:
    case kStageFailed:
    case kStageLeaving:
      return Enter(kStageMainMenu, now);
    case kStageWalking:
      QueueCommand(game_.join_command, target_);
      return Enter(kStageJoining, now);
    // The call can repeat while a menu is up, so these stages ignore it. A match has to pass
    // through leaving first.
    case kStageMainMenu:
    case kStageJoining:
    case kStageMatch:
      return;
  }
}

void MenuWalk::OnConnectionLost(Time now) {
  if (stage_ == kStageJoining) return GiveUp("no connection", now);
  if (stage_ != kStageMatch) return;
  if (!level_.exit_chosen) {
    QOR_LOG_WARN("VN menu driver: the connection to the server was lost");
    turn_.shows_lost_notice = true;
  }
  Enter(kStageLeaving, now);
}

void MenuWalk::ReenterMainMenu() {
  for (const std::string_view call : game_.reenter_main_menu) QueueCall(call);
}

void MenuWalk::PressPastScreen() {
  // Asked at each turn, this would otherwise pile up presses faster than they can be played.
  if (!presses_.IsIdle()) return;
  presses_.Add(stage_ == kStageTitle ? qor::input::kButtonStart : qor::input::kButtonA);
  ++attempts_;
}

void MenuWalk::Advance(bool may_sign_in, Time now) {
  const auto waited = now - entered_at_;
  if (stage_ <= kStageSignIn) {
    if (may_sign_in) PressPastScreen();
  } else if (stage_ == kStageWalking) {
    if (waited >= kWalkLimit) return GiveUp("the game's menus do not answer", now);
    // Asks again at 5, 10, 15 and 20 s, then waits for the limit of 30 s.
    if (attempts_ < kMaxRetries && waited >= kRetryInterval * (attempts_ + 1)) {
      ++attempts_;
      QOR_LOG_INFO("VN menu driver: asking the game's menus again ({})", attempts_);
      ReenterMainMenu();
    }
  } else if (stage_ == kStageJoining && waited >= kJoinLimit) {
    GiveUp("no level was loaded", now);
  } else if (stage_ == kStageLeaving && waited >= kLeaveLimit) {
    // No menu screen has reported itself, so the main menu is assumed.
    Enter(kStageMainMenu, now);
  }
}

void MenuWalk::GiveUp(std::string_view reason, Time now) {
  QOR_LOG_WARN("VN menu driver: gave up on {}: {}", target_, reason);
  Enter(kStageFailed, now);
}

}  // namespace varnok
