/*
 * Rewrites the field of view and aspect ratio in the floating-point registers as the game's
 * projection routines are entered, so that those routines build the wider or stretched view
 * themselves. The link register tells the main and second projections from other callers, whose
 * angle is left alone. SetCameraFieldOfView also stores the game's angle and the weapon's zoom in
 * shared atomics, from which ZoomBlend and the scope view are derived. UpdateWeaponView works the
 * other way round: it lets the routine return its angle, then widens that and passes it to the
 * submachine gun sights.
 */
#include "varnok/input/look/fov.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

#include "prismark/prismark.h"
#include "qor/base/clock.h"
#include "qor/ppc/context.h"
#include "varnok/input/flags/flags.h"
#include "varnok/input/guest/layout.h"
#include "varnok/input/look/fov_state.h"
#include "varnok/input/look/smg_sights.h"
#include "varnok/online/comms/state/chat_state.h"

namespace varnok {
namespace {

using game::Float3;

// tan(27.5 degrees): the game's own vertical 55 degrees, 85.6 across at 16:9.
constexpr double kOwnHalfTangent = 0.5205670505517462;
constexpr double kWideRatio = 16.0 / 9.0;
constexpr double kSameRatio = 0.02;
constexpr double kFirstPersonLifeNs = 250'000'000;

// A register that the rule leaves as it is keeps its exact bits.
void Replace(double& value, double changed) {
  if (changed != value) value = static_cast<float>(changed);
}

double Radians(double degrees) { return degrees * std::numbers::pi / 180; }
double Degrees(double radians) { return radians * 180 / std::numbers::pi; }
bool IsKnownDegrees(double degrees) { return degrees > 1 && degrees < 179; }

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(qor::Clock::now().time_since_epoch())
      .count();
}

// Asks what the HUD hooks asked: the vehicle setting in a seat.
double Setting() { return (LocalSeatedNow() ? FLAGS_vn_fov_vehicle : FLAGS_vn_fov).Get(); }

void NoteCameraAndScope(const GuestView& camera) {
  Float3 right{1, 0, 0}, up{0, 1, 0}, back{0, 0, 1};
  if (camera) {
    right = camera.Get(game::view::kRight);
    up = camera.Get(game::view::kUp);
    back = camera.Get(game::view::kBack);
    comms::NoteCamera({camera.Get(game::view::kPosition), right, back});
  }
  const double now = g_fov_now_deg.load(std::memory_order_relaxed);
  const double own = g_fov_own_deg.load(std::memory_order_relaxed);
  // These defaults stand until both fields of view are known: an angle of 0.9 radians and a ratio
  // of 1, which is no zoom.
  double angle = 0.9;
  double ratio = 1;
  if (IsKnownDegrees(now) && IsKnownDegrees(own)) {
    angle = Widened(Radians(own));
    ratio = std::tan(Radians(now) / 2) / std::tan(Radians(own) / 2);
  }
  angle = std::max(angle, 0.1);
  // The half angle is capped at 1.5, since the tangent grows without bound towards half of pi.
  const double zoom = angle > 3.0 ? std::tan(1.5) : std::tan(angle / 2);
  prismark::NoteScopeView(false, right.data(), up.data(), back.data(), static_cast<float>(zoom),
                          static_cast<float>(ratio));
}

void NoteWeaponZoom(const GuestView& viewer) {
  const GuestView zoom = viewer.Follow(game::viewer::kZoomState);
  if (!zoom) return;
  g_fov_now_deg = zoom.Get(game::zoom_state::kDegrees);
  g_fov_own_deg = zoom.Get(game::zoom_state::kOwnDegrees);
}

// Full while the player has zoomed to no less than 0.9 of the tangent, gone at 0.5 or less.
double ZoomBlend() {
  const double now = g_fov_now_deg.load(std::memory_order_relaxed);
  const double own = g_fov_own_deg.load(std::memory_order_relaxed);
  if (!IsKnownDegrees(now) || !IsKnownDegrees(own)) return 1;
  const double ratio = std::tan(Radians(now) / 2) / std::tan(Radians(own) / 2);
  // A ratio of 0.7 gives (0.7 - 0.5) / 0.4 = 0.5, half the widening.
  return std::clamp((ratio - 0.5) / 0.4, 0.0, 1.0);
}

}  // namespace

double Widened(double radians, double blend) {
  const double setting = Setting();
  // Written so that a NaN, too, returns the angle as it came; so does a setting of 0 or less.
  if (!(setting > 0) || !(radians > 0 && radians < std::numbers::pi)) return radians;
  const double wanted = std::clamp(setting, 60.0, 120.0);
  // The setting is an angle across and the argument a vertical one, hence 9/16. For 100 degrees
  // the factor is 1.1918 * 0.5625 / 0.5206, about 1.29, which turns 55 degrees into about 67.7.
  const double full = std::tan(Radians(wanted) / 2) * (9.0 / 16.0) / kOwnHalfTangent;
  const double k = 1 + (full - 1) * blend;
  return 2 * std::atan(k * std::tan(radians / 2));
}

double Stretched(double ratio) {
  const double factor = prismark::AspectFactor();
  if (factor == 1 || !(std::abs(ratio - kWideRatio) <= kSameRatio)) return ratio;
  return ratio * factor;
}

void SetCameraFieldOfView(PPCContext& ctx, uint8_t* base, PPCFunc* body) {
  if (static_cast<uint32_t>(ctx.lr) != game::caller::kMainProjection) return body(ctx, base);
  // Stored before the register is widened, as the mouse's zoom scale compares it with the weapon's
  // unwidened angle.
  g_game_fov = static_cast<float>(ctx.f1.f64);
  // Goes first, since NoteCameraAndScope reads the two angles that it stores.
  NoteWeaponZoom(GuestView(base, ctx.r31.u32));
  NoteCameraAndScope(GuestView(base, ctx.r3.u32));
  Replace(ctx.f1.f64, Widened(ctx.f1.f64));
  body(ctx, base);
}

void SetCameraAspect(PPCContext& ctx, uint8_t* base, PPCFunc* body) {
  Replace(ctx.f1.f64, Stretched(ctx.f1.f64));
  body(ctx, base);
}

void SetSecondViewProjection(PPCContext& ctx, uint8_t* base, PPCFunc* body) {
  if (static_cast<uint32_t>(ctx.lr) == game::caller::kSecondProjection) {
    Replace(ctx.f1.f64, Widened(ctx.f1.f64));
  }
  Replace(ctx.f2.f64, Stretched(ctx.f2.f64));
  body(ctx, base);
}

// The position is read after the body, which writes it. With an aspect factor of 1 nothing is
// stretched and no marker is noted.
void PlaceHudMarker(PPCContext& ctx, uint8_t* base, PPCFunc* body, uint32_t output) {
  body(ctx, base);
  const GuestView position(base, output);
  if (!position || prismark::AspectFactor() == 1) return;
  const auto [x, y] = position.Get(qor::ppc::GuestField<std::array<float, 2>>{0});
  prismark::NoteHudMarker(x, y);
}

void UpdateWeaponView(PPCContext& ctx, uint8_t* base, PPCFunc* body,
                      const WeaponRoutines& routines) {
  // Taken now because the body may leave something else in r3.
  const uint32_t view = ctx.r3.u32;
  body(ctx, base);
  double degrees = ctx.f1.f64;
  // An angle of 0 or less counts as no first-person view, and that is noted with its time before
  // the early return.
  g_first_person = degrees > 0 ? 1 : 0;
  g_first_person_at = NowNs();
  if (!(degrees > 0 && degrees < 180)) return;
  degrees = Degrees(Widened(Radians(degrees), ZoomBlend()));
  ctx.f1.f64 = static_cast<float>(degrees);
  ApplySmgSights(ctx, base, view, static_cast<float>(degrees), routines);
}

int FirstPersonView() {
  const int64_t at = g_first_person_at.load(std::memory_order_relaxed);
  if (at == 0 || NowNs() - at > kFirstPersonLifeNs) return -1;
  return g_first_person.load(std::memory_order_relaxed);
}

}  // namespace varnok
