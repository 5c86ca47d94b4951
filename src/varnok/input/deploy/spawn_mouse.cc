/*
 * Decides at each pad read whether the mouse is free on the deploy screen and, while it is, plays
 * queued presses into the pad and steps the screen to the chosen spawn point by Flash calls.
 * SpawnMouseCommand records the kit and point that the screen's own commands report. StepToTarget
 * compares that report with the target, so a step counts as done only once the screen has said so.
 * Shared state is kept in DeployState under its mutex; g_active repeats pointer_free for readers
 * without the lock.
 */
#include "varnok/input/deploy/spawn_mouse.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <string_view>

#include "qor/logging/log.h"
#include "qor/ppc/context.h"
#include "varnok/guest/menu_driver.h"
#include "varnok/input/deploy/deploy_state.h"
#include "varnok/input/flags/flags.h"
#include "varnok/input/guest/layout.h"
#include "varnok/input/map/capture_points.h"

namespace varnok {
namespace {

using namespace std::chrono_literals;
using qor::Clock;

// Readings without a soldier that lie further apart than this begin a new streak.
constexpr auto kStreakGap = 300ms;
constexpr auto kStreakBeforeFree = 700ms;
constexpr auto kDeployCommandLife = 2500ms;
constexpr auto kAfterToggle = 300ms;
constexpr auto kAfterStep = 220ms;
constexpr size_t kMostWaiting = 8;
constexpr std::string_view kLoader = "_root.contentMC.loader1";
constexpr std::string_view kDeployCommands[] = {"selectKit", "selectSpawnPoint", "selectSquadSpawn",
                                                "doSpawn", "selectWeapon"};

// Lines for one spell of the pointer: FollowPointer sets the count back to 0 whenever the pointer
// changes hands.
constexpr int32_t kMostIconLines = 60;
constexpr qor::ppc::GuestField<float> kIconWorldX{0x70};
constexpr qor::ppc::GuestField<float> kIconWorldZ{0x78};

std::atomic<bool> g_active{false};

char LetterOf(const CapturePoint& point) {
  return point.letter >= 0 ? static_cast<char>('A' + point.letter) : '-';
}

void LogCapturePoints() {
  for (const CapturePoint& point : CapturePoints()) {
    QOR_LOG_INFO(
        "VN spawn mouse: capture point {} index {} order {} letter {} at x {:.1f} z {:.1f}, owner "
        "{}, shown {}",
        point.name, point.id, point.read_index, LetterOf(point), point.x, point.z, point.owner_team,
        point.hud_team);
  }
}

// Frees the pointer in a match by either of two signs: a deploy command in the last 2.5 seconds,
// or more than 700 ms without a soldier. A lapse of up to 300 ms does not restart that streak, but
// during it only a recent command keeps the pointer free.
bool DecideFree(DeployState& g, bool in_match, bool no_soldier, Clock::time_point now) {
  const bool enabled = FLAGS_vn_spawn_mouse.Get();
  const bool no_soldier_reading = in_match && no_soldier && enabled;
  if (no_soldier_reading) {
    if (now - g.last_no_soldier > kStreakGap) g.streak_start = now;
    g.last_no_soldier = now;
  }
  // A zero time stands for no command, or for one that SpawnMouseCommand has cleared.
  const bool recent_command = g.last_deploy_command != Clock::time_point{} &&
                              now - g.last_deploy_command < kDeployCommandLife;
  return enabled && in_match &&
         (recent_command || (no_soldier_reading && now - g.streak_start > kStreakBeforeFree));
}

// Acts only on a change. Dropping the queue, the current press and the target keeps leftovers of
// the deploy screen from reaching the game afterwards. The kit and point last reported are kept.
void FollowPointer(DeployState& g, bool is_free) {
  if (is_free == g.pointer_free) return;
  g.pointer_free = is_free;
  g_active = is_free;
  g.queue.clear();
  g.current = {};
  g.press_until = g.gap_until = {};
  g.icon_lines = 0;
  g.target = kNoPoint;
  QOR_LOG_INFO("VN spawn mouse: the pointer is {}",
               is_free ? "free (deploy screen)" : "the game's again");
  if (is_free && FLAGS_vn_debug_spawn_mouse.Get()) LogCapturePoints();
}

// Counts as a fresh start for the steps but not for the toggles, so StepToTarget changes the mode
// in search of a target only once.
void ToggleSpawnMode(DeployState& g, Clock::time_point now) {
  FlashCall(std::string(kLoader) + ".toggleSpawnMode");
  ++g.toggles;
  g.steps = 0;
  g.seen_before = kNoneSeen;
  g.step_time = now + kAfterToggle;
}

// Makes at most one move for each pad read. Arrival is tested before the wait, so a target already
// reached ends at once.
void StepToTarget(DeployState& g, Clock::time_point now) {
  const int32_t cur = g.screen_point;
  if (cur == g.target) {
    g.target = kNoPoint;
    return;
  }
  if (now < g.step_time) return;
  if (cur < 0 && g.toggles == 0) {
    ToggleSpawnMode(g, now);
    QOR_LOG_INFO("VN spawn mouse: the screen set from squad spawn to flag spawn");
    return;
  }
  // The mode was changed once and the screen still reports no point, so it is changed back and the
  // target dropped.
  if (cur < 0) {
    FlashCall(std::string(kLoader) + ".toggleSpawnMode");
    QOR_LOG_INFO("VN spawn mouse: spawn point {} not reached: the screen's list has no other point",
                 g.target);
    g.target = kNoPoint;
    return;
  }
  // Either the last step left the report unchanged or the limit is used up. The first time, the
  // other spawn mode gets a try; the second time, the target is dropped. With a limit of 3 that
  // makes at most 3 steps, a toggle and 3 more steps.
  if ((g.steps > 0 && cur == g.seen_before) || g.steps >= g.step_limit) {
    if (g.toggles == 0) {
      ToggleSpawnMode(g, now);
      QOR_LOG_INFO("VN spawn mouse: the choice does not move: the screen's spawn mode changed");
    } else {
      QOR_LOG_INFO("VN spawn mouse: spawn point {} not reached (the screen stays on {})", g.target,
                   cur);
      g.target = kNoPoint;
    }
    return;
  }
  // Kept before the step, so that the next call can tell whether the screen has moved.
  g.seen_before = cur;
  FlashCall("method:" + std::string(kLoader) + (g.down ? "|onSpawnDown" : "|onSpawnUp"));
  ++g.steps;
  g.step_time = now + kAfterStep;
}

// 1 gives 32767 and -1 gives -32767; anything beyond is clamped, so -1.2 gives -32768 instead of
// overflowing.
int16_t ToAxis(float value) {
  return static_cast<int16_t>(std::clamp(std::round(value * 32767.0), -32768.0, 32767.0));
}

void PlayActions(DeployState& g, qor::kernel::Gamepad& pad, Clock::time_point now) {
  // The next action waits for the gap after the last press, so that two equal presses reach the
  // game as two. By default that is 120 ms down and 140 ms up, 260 ms for each.
  if (now >= g.press_until && now >= g.gap_until && !g.queue.empty()) {
    g.current = g.queue.front();
    g.queue.pop_front();
    g.press_until = now + std::chrono::milliseconds(g.current.press_ms);
    g.gap_until = g.press_until + std::chrono::milliseconds(g.current.gap_ms);
  }
  if (now >= g.press_until) return;
  // Added to the player's own buttons, while a stick action replaces the right stick.
  pad.buttons = pad.buttons | g.current.buttons;
  if (g.current.stick_x != 0 || g.current.stick_y != 0) {
    pad.right_x = ToAxis(g.current.stick_x);
    pad.right_y = ToAxis(g.current.stick_y);
  }
}

// The decimal number that the text begins with.
std::optional<int32_t> LeadingNumber(const char* text) {
  if (!text || !*text) return std::nullopt;
  const std::string_view view(text);
  int32_t number = 0;
  // Stops at the first character that is no digit, so "3,x" gives 3. A leading space or plus sign,
  // or a number too large for 32 bits, gives nothing.
  const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), number);
  if (error != std::errc{}) return std::nullopt;
  return number;
}

}  // namespace

void DeployState::Queue(const DeployAction& action) {
  if (queue.size() < kMostWaiting) queue.push_back(action);
}

void DeployState::SetTarget(int32_t point) {
  target = point;
  steps = toggles = 0;
  // In the past for any running clock, so the first step need not wait.
  step_time = {};
  seen_before = kNoneSeen;
}

DeployState& Deploy() {
  // Never destroyed, since guest threads may outlive `main`.
  static DeployState& state = *new DeployState;
  return state;
}

void SpawnMousePad(qor::kernel::Gamepad& pad, bool in_match, bool no_soldier) {
  DeployState& g = Deploy();
  std::lock_guard lock(g.mutex);
  const Clock::time_point now = Clock::now();
  // Must come first: it may clear the queue and the target that the lines below use.
  FollowPointer(g, DecideFree(g, in_match, no_soldier, now));
  if (!g.pointer_free) return;
  if (g.target >= 0) StepToTarget(g, now);
  PlayActions(g, pad, now);
}

void SpawnMouseCommand(const char* command, const char* argument) {
  if (!command) return;
  const std::string_view name(command);
  const bool is_deploy = std::ranges::find(kDeployCommands, name) != std::end(kDeployCommands);
  const bool leaves = name == "doSpawn" || (name == "enterMenu" && argument && argument[0] == '0');
  DeployState& g = Deploy();
  std::lock_guard lock(g.mutex);
  // Tested before `is_deploy`, because doSpawn is in both groups and must end the command's hold
  // on the pointer, not renew it.
  if (leaves) {
    g.last_deploy_command = {};
  } else if (is_deploy) {
    g.last_deploy_command = Clock::now();
  }
  if (!is_deploy) return;
  // A negative number is kept too; StepToTarget takes a negative spawn point as squad spawn.
  if (const std::optional<int32_t> number = LeadingNumber(argument)) {
    if (name == "selectKit") g.screen_kit = *number;
    if (name == "selectSpawnPoint") g.screen_point = *number;
  }
  if (FLAGS_vn_debug_spawn_mouse.Get()) {
    QOR_LOG_INFO("VN spawn mouse: the screen sent {} ({})", name, argument ? argument : "");
  }
}

void LogMapIcon(PPCContext& ctx, uint8_t* base, PPCFunc* body) {
  const GuestView vector(base, ctx.r4.u32, game::kObjects);
  const GuestView object(base, ctx.r5.u32, game::kObjects);
  const GuestView picture(base, ctx.r6.u32, game::kObjects);
  if (g_active && FLAGS_vn_debug_spawn_mouse.Get() && vector && object && picture) {
    DeployState& g = Deploy();
    std::lock_guard lock(g.mutex);
    if (g.icon_lines < kMostIconLines) {
      ++g.icon_lines;
      const auto v = vector.Get(qor::ppc::GuestField<game::Float4>{0});
      const auto p = picture.Get(qor::ppc::GuestField<game::Float4>{0});
      QOR_LOG_INFO(
          "VN spawn mouse: map {:08X} icon: vector {:.2f} {:.2f} {:.2f} {:.2f}, world x {:.1f} z "
          "{:.1f}, picture {:.3f} {:.3f} {:.3f} {:.3f}, r7 {:08X} r8 {}",
          ctx.r3.u32, v[0], v[1], v[2], v[3], object.Get(kIconWorldX), object.Get(kIconWorldZ),
          p[0], p[1], p[2], p[3], ctx.r7.u32, ctx.r8.u32);
    }
  }
  // Runs in every case, and after the lock above has been released.
  body(ctx, base);
}

bool SpawnMouseActive() { return g_active; }

}  // namespace varnok
