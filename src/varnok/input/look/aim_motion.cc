/*
 * Smooths the tracked soldier's movement between client ticks by writing a place between his last
 * two tick positions into guest memory. MoveBetweenTicks checks that he is the tracked soldier, on
 * foot and with a fresh camera; NoteFrame then advances a clock once per presented frame and hands
 * new ticks to NoteTicks. That keeps the current and previous places, from which Draw works out
 * the position for the time since the tick. Because Draw overwrites the same field that the game
 * moves, the drawn place is remembered and not mistaken for a new one.
 */
#include "varnok/input/look/aim_motion.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "varnok/guest/tick_rate.h"
#include "varnok/input/flags/flags.h"
#include "varnok/input/guest/layout.h"
#include "varnok/input/look/look_state.h"

namespace varnok {
namespace {

using Position = game::Float3;

constexpr uint64_t kOnFootFrames = 2;
constexpr uint64_t kMostTicksAtOnce = 8;
constexpr double kLatestShare = 0.98;
// A step longer than this in one tick is a jump to another place, not a walk.
constexpr float kLongestStep = 0.6f;

// Only the thread that aims the soldier touches it, under the look mutex.
struct Motion {
  uint32_t soldier = 0;
  Position current{};
  Position previous{};
  Position drawn{};
  bool has_current = false;
  bool has_previous = false;
  bool is_drawn = false;
  double since_tick = 0;
  LookTime last_frame_time{};
  uint64_t last_frame_count = UINT64_MAX;
  uint64_t last_tick_count = 0;
};

Motion g_motion;

// Needs at least one tick, since the distance is divided by the count. Three ticks that moved him
// 0.3 put the previous place 0.1 behind the new one, so the step drawn is that of one tick.
void NoteTicks(Position& position, uint64_t ticks, double tick) {
  const uint64_t steps = std::min(ticks, kMostTicksAtOnce);
  g_motion.since_tick = std::max(0.0, g_motion.since_tick - tick * steps);
  if (g_motion.is_drawn && position == g_motion.drawn) {
    // The game has not moved the soldier since he was drawn.
    if (g_motion.has_current) {
      position = g_motion.current;
      g_motion.previous = g_motion.current;
      g_motion.has_previous = true;
    }
  } else if (g_motion.has_current) {
    for (size_t i = 0; i < position.size(); ++i) {
      g_motion.previous[i] =
          position[i] - (position[i] - g_motion.current[i]) / static_cast<float>(steps);
    }
    g_motion.has_previous = true;
  }
  g_motion.current = position;
  g_motion.has_current = true;
}

void NoteFrame(const LookState& look, Position& position, LookTime time) {
  if (look.frame_count == g_motion.last_frame_count) return;
  if (g_motion.last_frame_time != LookTime{}) {
    g_motion.since_tick += qor::ToSeconds(time - g_motion.last_frame_time);
  }
  g_motion.last_frame_time = time;
  g_motion.last_frame_count = look.frame_count;
  const uint64_t ticks = ClientTicks() - std::exchange(g_motion.last_tick_count, ClientTicks());
  const double tick = TickSeconds().first;
  if (ticks > 0) NoteTicks(position, ticks, tick);
  // A late tick holds him at 98 percent of the step instead of running past the newest place.
  g_motion.since_tick = std::min(g_motion.since_tick, kLatestShare * tick);
}

void Draw(const GuestRef& soldier) {
  Position step;
  for (size_t i = 0; i < step.size(); ++i) step[i] = g_motion.current[i] - g_motion.previous[i];
  const float length = std::hypot(step[0], step[1], step[2]);
  // The negated comparison also turns away a NaN length.
  if (length == 0 || !(length <= kLongestStep)) return;
  const double tick = TickSeconds().first;
  const float share = static_cast<float>(std::clamp(g_motion.since_tick / tick, 0.0, 1.0));
  for (size_t i = 0; i < step.size(); ++i) {
    g_motion.drawn[i] = g_motion.previous[i] + step[i] * share;
  }
  soldier.Set(game::soldier::kPosition, g_motion.drawn);
  g_motion.is_drawn = true;
}

}  // namespace

void MoveBetweenTicks(uint8_t* base, uint32_t soldier_address) {
  const LookTime now = LookClock::now();
  LookState& look = Look();
  std::lock_guard lock(look.mutex);
  const GuestRef soldier(base, soldier_address);
  if (!soldier || soldier_address != look.soldier || !look.IsCameraFresh(now) ||
      look.frame_count - look.on_foot_frame > kOnFootFrames ||
      !(soldier.Get(game::soldier::kState) & game::soldier::kOnFootBit)) {
    return;
  }
  const LookTime time = look.frame_seen ? look.frame_time : now;
  Position position = soldier.Get(game::soldier::kPosition);
  if (g_motion.soldier != soldier_address) {
    // The tick count starts at the present, or the first frame would count every earlier tick as
    // his movement.
    g_motion = {};
    g_motion.soldier = soldier_address;
    g_motion.last_tick_count = ClientTicks();
  }
  NoteFrame(look, position, time);
  g_motion.is_drawn = false;
  if (g_motion.has_previous && FLAGS_vn_look_motion.Get()) Draw(soldier);
}

}  // namespace varnok
