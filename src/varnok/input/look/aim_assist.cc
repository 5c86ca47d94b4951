/*
 * Wraps the game's aim assist so that the settings and the device in use decide how far it turns
 * the camera. `AssistAim` first has `Judge` inspect the call, which may clear the switch in r5,
 * then runs the game's body once and scales the turn it made. `Judge` holds the look mutex only
 * for itself, so the body runs without it.
 */
#include "varnok/input/look/aim_assist.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

#include "qor/logging/log.h"
#include "qor/ppc/context.h"
#include "varnok/input/flags/flags.h"
#include "varnok/input/guest/layout.h"
#include "varnok/input/look/look_state.h"

namespace varnok {
namespace {

using namespace std::chrono_literals;
namespace camera = game::look_camera;

constexpr auto kSummaryPeriod = 60s;
// From this share on, the body's own result stands and is not written back.
constexpr double kFullPull = 0.999;

// Under the look mutex.
struct AssistCounts {
  uint64_t ticks = 0;
  uint64_t armed = 0;
  uint64_t turned_off = 0;
  LookTime since = LookClock::now();
};

AssistCounts& Counts() {
  static AssistCounts& counts = *new AssistCounts;
  return counts;
}

void Summarise(AssistCounts& counts, bool mouse_aiming, LookTime now) {
  if (now - counts.since <= kSummaryPeriod) return;
  if (counts.turned_off != 0 || counts.armed != 0) {
    QOR_LOG_INFO(
        "VN aim assist: {} ticks in the last minute, {} with the game's assist armed, {} turned "
        "off by the settings (aiming with the {}; controller {}, mouse {})",
        counts.ticks, counts.armed, counts.turned_off, mouse_aiming ? "mouse" : "controller",
        FLAGS_vn_aim_assist.Get() ? "on" : "off", "never");
  }
  // Starts a new period even when nothing was logged.
  counts = {0, 0, 0, now};
}

// Returns whether the mouse aims, which the assist must not pull. Switches the assist off in r5
// where the settings say so.
bool Judge(PPCContext& ctx, uint8_t* base) {
  LookState& look = Look();
  std::lock_guard lock(look.mutex);
  const uint32_t camera_object = ctx.r3.u32;
  // Calls for another camera or from another caller are neither counted nor changed; true makes
  // `AssistAim` pass them straight to the body.
  if (camera_object == 0 || camera_object != look.camera ||
      static_cast<uint32_t>(ctx.lr) != game::caller::kAimAssist) {
    return true;
  }
  // The device that moved last counts, and a mouse that has not moved yet does not.
  const bool mouse_aiming =
      MouseInUse() && look.last_motion != LookTime{} && look.last_motion > look.last_stick;
  AssistCounts& counts = Counts();
  ++counts.ticks;
  if (GuestView(base, ctx.r4.u32).Get(game::look_settings::kArmed) != 0) ++counts.armed;
  if ((mouse_aiming || !FLAGS_vn_aim_assist.Get()) && (ctx.r5.u32 & 0xFF) != 0) {
    ctx.r5.u64 = 0;
    ++counts.turned_off;
  }
  Summarise(counts, mouse_aiming, LookClock::now());
  return mouse_aiming;
}

}  // namespace

void AssistAim(PPCContext& ctx, uint8_t* base, PPCFunc* body) {
  // `Judge` must come first, since the test of r5 below relies on what it cleared.
  if (Judge(ctx, base)) return body(ctx, base);
  const double share = qor::cvar::Bounded(FLAGS_vn_aim_assist_strength.Get(), 0.0, 100.0) / 100;
  if (share >= kFullPull || (ctx.r5.u32 & 0xFF) == 0) return body(ctx, base);
  const GuestRef camera_object(base, ctx.r3.u32);
  const float yaw0 = camera_object.Get(camera::kYaw);
  const float pitch0 = camera_object.Get(camera::kPitch);
  body(ctx, base);
  const double yaw_pull =
      std::remainder(camera_object.Get(camera::kYaw) - yaw0, 2 * std::numbers::pi);
  const double pitch_pull = camera_object.Get(camera::kPitch) - pitch0;
  // With no pull the angles are left as they are, which spares them the rounding of a rewrite.
  if (yaw_pull == 0 && pitch_pull == 0) return;
  camera_object.Set(camera::kYaw, static_cast<float>(KeptPositive(yaw0 + yaw_pull * share)));
  camera_object.Set(camera::kPitch, static_cast<float>(pitch0 + pitch_pull * share));
}

}  // namespace varnok
