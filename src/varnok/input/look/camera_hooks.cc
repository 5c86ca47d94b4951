/*
 * Feeds the mouse's turn into the guest's camera and covers the delay until the aim follows.
 * TurnCamera compares the camera's angles before and after the game's routine, and ApplyFrameTurn
 * replaces the result with the turn that LookFrame gathered plus the game's own turn carried on as
 * a rate. Until the new angle reaches the mover, ReadAimYaw and ReadAimPitch add what is missing
 * to the angles they return. ReadAimYaw also identifies the soldier, on whom PrepareAim,
 * NoteAimOnFoot and LocalSeated depend. They share LookState under its mutex, which is released
 * while guest code runs.
 */
#include "varnok/input/look/camera_hooks.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

#include "qor/ppc/context.h"
#include "qor/ppc/guest_call.h"
#include "varnok/input/flags/flags.h"
#include "varnok/input/guest/layout.h"
#include "varnok/input/look/aim_motion.h"
#include "varnok/input/look/fov_state.h"
#include "varnok/input/look/look_state.h"
#include "varnok/input/pad/controller_settings.h"
#include "varnok/menu/api/menu_api.h"

namespace varnok {
namespace {

namespace camera = game::look_camera;
namespace settings = game::look_settings;

constexpr double kLongestStep = 0.1;
constexpr double kSameAngle = 0.0001;
constexpr double kShortestTimeStep = 0.0001;

// The movement whose camera routine runs on this thread, 0 outside one.
thread_local uint32_t t_moving = 0;

double Radians(double degrees) { return degrees * std::numbers::pi / 180; }
uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }

struct CameraCall {
  GuestRef camera;
  GuestView settings;
  bool assist_switch;
  float yaw0;
  float pitch0;
  float yaw1 = 0;
  float pitch1 = 0;
  float time_step = 0;
};

// A second set of limits can only widen the range. The final ordering matters because std::clamp
// needs a low bound that is not above the high one.
void NotePitchLimits(LookState& look, const CameraCall& call) {
  double low = Radians(call.settings.Get(settings::kLowestPitch));
  double high = Radians(call.settings.Get(settings::kHighestPitch));
  if (const GuestView second = call.camera.Follow(camera::kSecondLimits); second) {
    low = std::min(low, Radians(second.Get(game::second_limits::kLowestPitch)));
    high = std::max(high, Radians(second.Get(game::second_limits::kHighestPitch)));
  }
  look.pitch_low = std::min(low, high);
  look.pitch_high = std::max(low, high);
}

void NoteZoom(LookState& look, const CameraCall& call) {
  double zoom = 1;
  const GuestView aim_data = call.camera.Follow(camera::kAimData);
  if (call.settings.Get(settings::kArmed) != 0 && call.assist_switch && aim_data) {
    const double blend = call.camera.Get(camera::kZoomBlend);
    // Blends from no zoom to the aim data's scale: a scale of 0.4 at a blend of 0.5 gives 0.4 *
    // 0.5 + 0.5 = 0.7.
    zoom = aim_data.Get(game::aim_data::kZoomScale) * blend + (1 - blend);
  }
  look.zoom_factor = std::clamp(zoom, 0.05, 1.0);
  const double now_deg = g_fov_now_deg.load(std::memory_order_relaxed);
  const double own_deg = g_fov_own_deg.load(std::memory_order_relaxed);
  const auto is_known = [](double degrees) { return degrees > 1 && degrees < 179; };
  if (is_known(now_deg) && is_known(own_deg)) {
    look.own_fov = Radians(own_deg);
    look.zoomed = own_deg - 0.05 > now_deg;
  } else {
    look.zoomed = false;
  }
}

// The game's own turn at the player's camera sensitivity.
double TurnGain() {
  // A vehicle gain above zero takes precedence and is raised to at least 1; otherwise a setting of
  // 150 gives 1.5.
  const double vehicle = VehicleCameraGain();
  if (vehicle > 0) return std::max(1.0, vehicle);
  return qor::cvar::Bounded(FLAGS_vn_camera_sensitivity.Get(), 25.0, 300.0) / 100;
}

void WriteAngles(LookState& look, const CameraCall& call, double yaw, double pitch) {
  call.camera.Set(camera::kYaw, static_cast<float>(KeptPositive(yaw)));
  call.camera.Set(camera::kPitch,
                  static_cast<float>(std::clamp(pitch, look.pitch_low, look.pitch_high)));
}

// At a gain of 1 the camera already holds what the game's routine wrote, so nothing is written.
// The turn is cleared so that motion gathered before a menu does not jump the view afterwards.
void ApplyGameTurn(LookState& look, const CameraCall& call, double gain, double h, double j) {
  if (gain != 1) WriteAngles(look, call, call.yaw0 + h, call.pitch0 + j);
  look.written = false;
  look.ClearTurn();
}

// An angle that differs from the one last written means that something else turned the camera, and
// a turn gathered against the old angle must not be added to the new one.
bool MustReset(const LookState& look, const CameraCall& call, bool fresh) {
  if (!look.frame_seen || fresh) return true;
  if (!look.written) return false;
  return std::abs(Wrapped(call.yaw0 - look.written_yaw)) > kSameAngle ||
         std::abs(call.pitch0 - look.written_pitch) > kSameAngle;
}

// The mouse's turn and the game's rate from the last call are written; this call's own turn
// becomes the rate for the next.
void ApplyFrameTurn(LookState& look, const CameraCall& call, bool fresh, double h, double j) {
  if (MustReset(look, call, fresh)) look.ClearTurn();
  // A game turn of 0.02 over a time step of 1/30 s is a rate of 0.6 a second, so a frame time 1/60
  // s later adds 0.01. A second call in the same frame finds a dt of 0 and adds no more of it.
  const double dt =
      std::clamp(qor::ToSeconds(look.frame_time - look.camera_frame_time), 0.0, kLongestStep);
  WriteAngles(look, call, look.yaw_rate * dt + look.yaw_total + call.yaw0,
              look.pitch_rate * dt + look.pitch_total + call.pitch0);
  look.written = true;
  // Read back as the guest holds them, wrapped, clamped and rounded to float, so that MustReset
  // compares like with like.
  look.written_yaw = call.camera.Get(camera::kYaw);
  look.written_pitch = call.camera.Get(camera::kPitch);
  look.update_open = true;
  // Kept as bits: an aim read that still returns exactly this angle has not seen the camera's new
  // one.
  look.yaw_before = Bits(call.yaw0);
  look.pitch_before = Bits(call.pitch0);
  look.yaw_delta = Wrapped(look.written_yaw - call.yaw0);
  look.pitch_delta = look.written_pitch - call.pitch0;
  look.yaw_total = look.pitch_total = look.pending_yaw = look.pending_pitch = 0;
  look.camera_frame_time = look.frame_time;
  look.pitch_base = look.written_pitch;
  const bool has_time = call.time_step > kShortestTimeStep;
  look.yaw_rate = has_time ? h / call.time_step : 0;
  look.pitch_rate = has_time ? j / call.time_step : 0;
}

void AfterCameraTurn(const CameraCall& call) {
  LookState& look = Look();
  std::lock_guard lock(look.mutex);
  const LookTime now = LookClock::now();
  // Worked out before the camera and mover are overwritten below, as it compares against the last
  // call's.
  const bool fresh =
      !(look.camera == call.camera.address() && look.IsCameraFresh(now)) || look.mover != t_moving;
  look.camera = call.camera.address();
  look.mover = t_moving;
  look.camera_time = now;
  NotePitchLimits(look, call);
  NoteZoom(look, call);
  const double gain = TurnGain();
  const double h = Wrapped(call.yaw1 - call.yaw0) * gain;
  const double j = (call.pitch1 - call.pitch0) * gain;
  if (!FLAGS_vn_look.Get() || GameMenuOpen()) return ApplyGameTurn(look, call, gain, h, j);
  ApplyFrameTurn(look, call, fresh, h, j);
}

// The turn that the camera has not received yet, for an aim read that found `angle`.
double MissingTurn(const LookState& look, float angle, uint32_t before, double delta,
                   double pending, float mover_angle) {
  // The angle is still the one from before this update, so it lacks both the turn just written and
  // what has come since.
  if (look.update_open && Bits(angle) == before) return delta + pending;
  // The mover already has the written turn, and only the motion gathered since is missing.
  if (Bits(angle) == Bits(mover_angle)) return pending;
  return 0;
}

}  // namespace

void TurnCamera(PPCContext& ctx, uint8_t* base, PPCFunc* body) {
  const bool is_local = ctx.r3.u32 != 0 && ctx.r4.u32 != 0 &&
                        static_cast<uint32_t>(ctx.lr) == game::caller::kCameraUpdate;
  if (!is_local) return body(ctx, base);
  CameraCall call{GuestRef(base, ctx.r3.u32), GuestView(base, ctx.r4.u32), (ctx.r5.u32 & 0xFF) != 0,
                  0, 0};
  call.yaw0 = call.camera.Get(camera::kYaw);
  call.pitch0 = call.camera.Get(camera::kPitch);
  body(ctx, base);
  call.yaw1 = call.camera.Get(camera::kYaw);
  call.pitch1 = call.camera.Get(camera::kPitch);
  call.time_step = call.settings.Get(settings::kTimeStep);
  AfterCameraTurn(call);
}

void MoveWithCamera(PPCContext& ctx, uint8_t* base, PPCFunc* body) {
  const uint32_t mover = ctx.r3.u32;
  // The outer value is put back afterwards, so a nested movement leaves the enclosing one's mover
  // in place.
  const uint32_t outer = std::exchange(t_moving, mover);
  body(ctx, base);
  t_moving = outer;
  LookState& look = Look();
  std::lock_guard lock(look.mutex);
  if (mover != look.mover) return;
  // A turn that the game gives the camera later in the same movement is its own.
  look.update_open = false;
  // The angles are taken up again as the last written, or MustReset would see the game's later
  // turn as a foreign one and drop the mouse's.
  if (look.camera != 0 && look.written) {
    const GuestView camera_object(base, look.camera);
    look.written_yaw = camera_object.Get(camera::kYaw);
    look.written_pitch = camera_object.Get(camera::kPitch);
    look.pitch_base = look.written_pitch;
  }
}

void ReadAimYaw(PPCContext& ctx, uint8_t* base, PPCFunc* body) {
  const uint32_t aim = ctx.r3.u32;
  body(ctx, base);
  const float angle = static_cast<float>(ctx.f1.f64);
  LookState& look = Look();
  std::lock_guard lock(look.mutex);
  const float mover_angle = GuestView(base, look.mover).Get(game::mover::kYaw);
  const double turn = look.mover == 0 || !FLAGS_vn_look.Get()
                          ? 0
                          : MissingTurn(look, angle, look.yaw_before, look.yaw_delta,
                                        look.pending_yaw, mover_angle);
  if (turn != 0 || std::isnan(turn)) {
    // The aim object lies at a fixed offset inside the soldier, so its address gives his.
    look.soldier = aim - game::soldier::kAimOffset;
    ctx.f1.f64 = static_cast<float>(angle + turn);
  } else if (look.mover != 0 && angle != 0 && Bits(angle) == Bits(mover_angle)) {
    // Nothing was missing, but a match with the mover still tells whose aim this is. Zero is left
    // out, since unturned objects would share it.
    look.soldier = aim - game::soldier::kAimOffset;
  }
}

void ReadAimPitch(PPCContext& ctx, uint8_t* base, PPCFunc* body) {
  body(ctx, base);
  const float angle = static_cast<float>(ctx.f1.f64);
  LookState& look = Look();
  std::lock_guard lock(look.mutex);
  if (look.mover == 0 || !FLAGS_vn_look.Get()) return;
  const float mover_angle = GuestView(base, look.mover).Get(game::mover::kPitch);
  const double turn = MissingTurn(look, angle, look.pitch_before, look.pitch_delta,
                                  look.pending_pitch, mover_angle);
  if (turn != 0 || std::isnan(turn)) ctx.f1.f64 = static_cast<float>(angle + turn);
}

void PrepareAim(PPCContext& ctx, uint8_t* base, PPCFunc* compute_aim) {
  const uint32_t soldier = ctx.r3.u32;
  bool computes = false;
  {
    // The lock ends with this block, before the guest call and before MoveBetweenTicks, which
    // takes the mutex itself. Marking the frame as prepared under the lock makes later calls in
    // the same frame skip the computation.
    LookState& look = Look();
    std::lock_guard lock(look.mutex);
    const bool is_pending = look.pending_yaw != 0 || look.pending_pitch != 0 ||
                            std::isnan(look.pending_yaw) || std::isnan(look.pending_pitch);
    computes = soldier != 0 && soldier == look.soldier && FLAGS_vn_look.Get() &&
               look.prepared_frame != look.frame_count && is_pending;
    if (computes) look.prepared_frame = look.frame_count;
  }
  if (computes) {
    // The caller's registers, and the host's floating-point control, stay as they were.
    qor::ppc::GuestCallScope scope(ctx, base);
    scope.Call(compute_aim, soldier);
  }
  MoveBetweenTicks(base, soldier);
}

void NoteAimOnFoot(const PPCContext& ctx) {
  const uint32_t soldier = ctx.r3.u32;
  if (soldier == 0 || static_cast<uint32_t>(ctx.lr) != game::caller::kAimOnFoot) return;
  LookState& look = Look();
  std::lock_guard lock(look.mutex);
  if (soldier == look.soldier) look.on_foot_frame = look.frame_count;
}

bool LocalSeated(const uint8_t* base) {
  LookState& look = Look();
  std::lock_guard lock(look.mutex);
  // Not seated until ReadAimYaw has found a soldier.
  if (look.soldier == 0) return false;
  return (GuestView(base, look.soldier).Get(game::soldier::kState) & game::soldier::kOnFootBit) ==
         0;
}

}  // namespace varnok
