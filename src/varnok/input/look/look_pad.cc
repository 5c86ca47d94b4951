// Once a pad read: the mouse's motion of a short window becomes what the seat needs, a stick for a
// plane or gun, the look of a seat, a vehicle's free look, or a push of the right stick.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <numbers>

#include "varnok/guest/tick_blend.h"
#include "varnok/guest/tick_rate.h"
#include "varnok/input/deploy/spawn_mouse.h"
#include "varnok/input/flags/flags.h"
#include "varnok/input/look/look_state.h"
#include "varnok/input/look/mouse_look.h"
#include "varnok/input/seat/input_concepts.h"
#include "varnok/input/seat/plane_mouse.h"
#include "varnok/input/seat/seat_record.h"
#include "varnok/input/seat/vehicle_mouse.h"
#include "varnok/online/comms/state/chat_state.h"

namespace varnok {
namespace {

using namespace std::chrono_literals;

constexpr auto kSeatedWindow = 100ms;
constexpr auto kFreeLookLife = 200ms;
constexpr double kStickTakesOver = 0.3;
// 70 degrees either way.
constexpr double kFreeLookPitch = 1.2217304763960306;
// 200 counts a tick push the stick fully at sensitivity 1.
constexpr double kStickPerCount = 200.0 / 32767.0;
constexpr double kStickFloor = 0.15;
constexpr uint64_t kOnFootFrames = 4;

// Whole 64-bit values, so that the view hook reads them without the look mutex.
std::atomic<int64_t> g_free_at{0};
std::atomic<uint64_t> g_free_yaw{0};
std::atomic<uint64_t> g_free_pitch{0};

double Axis(int16_t value) { return value / 32767.0; }

double Load(const std::atomic<uint64_t>& value) { return std::bit_cast<double>(value.load()); }
void Store(std::atomic<uint64_t>& value, double angle) { value = std::bit_cast<uint64_t>(angle); }
int64_t Nanoseconds(LookTime time) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
}

// A zero time makes VehicleFreeLook report no free look at once, without waiting for the 200 ms to
// run out.
void ForgetFreeLook() {
  Store(g_free_yaw, 0);
  Store(g_free_pitch, 0);
  g_free_at = 0;
}

bool StickPushed(const qor::kernel::Gamepad& pad) {
  return std::max(std::abs(Axis(pad.right_x)), std::abs(Axis(pad.right_y))) > kStickTakesOver;
}

bool MouseStill(const LookState& look, LookTime now) {
  return now - look.last_motion > kCameraLife;
}

// Relies on the history being in time order, since it stops at the first move inside the window.
// That is 100 ms in a seat and one tick otherwise, which matches the stick scale's counts per
// tick.
void DropOldMoves(LookState& look, LookTime now, bool seated) {
  const auto window = seated ? LookClock::duration(kSeatedWindow)
                             : std::chrono::duration_cast<LookClock::duration>(
                                   std::chrono::duration<double>(TickSeconds().first));
  while (!look.history.empty() && look.history.front().at < now - window) {
    look.history.pop_front();
  }
}

struct Counts {
  double x = 0;
  double y = 0;
};

Counts Sum(const LookState& look) {
  Counts sum;
  for (const PadMove& move : look.history) {
    sum.x += move.x;
    sum.y += move.y;
  }
  return sum;
}

double VehicleTurnPerCount(const LookState& look) {
  return qor::cvar::Bounded(FLAGS_vn_mouse_vehicle_sensitivity.Get(), 0.05, 10.0) * kTurnPerCount /
         WindowScale(look);
}

// The mouse turns a vehicle's view like on foot, and the view stays where it is left.
void TurnFreeLook(const LookState& look, const qor::kernel::Gamepad& pad, Counts counts,
                  LookTime now) {
  if (StickPushed(pad) && MouseStill(look, now)) return ForgetFreeLook();
  const double k = VehicleTurnPerCount(look);
  double yaw = Load(g_free_yaw);
  double pitch = Load(g_free_pitch);
  // The yaw wraps into -pi to pi, while the pitch stops at its limit. A count that is not finite
  // skips its axis, since a NaN would otherwise stay in the stored angle for every later read.
  if (std::isfinite(counts.x)) yaw = std::remainder(counts.x * k + yaw, 2 * std::numbers::pi);
  if (std::isfinite(counts.y)) {
    pitch = std::clamp(pitch - counts.y * k * (VehicleMouseInverted() ? -1 : 1), -kFreeLookPitch,
                       kFreeLookPitch);
  }
  Store(g_free_yaw, yaw);
  Store(g_free_pitch, pitch);
  g_free_at = Nanoseconds(now);
}

// The sum is consumed at once, unlike in PushRightStick, because a count should turn a view only
// once. A plane takes the counts first; a turret seat ends the function without using them here;
// free look and then the seat's own look follow. The paths other than free look clear g_free_at,
// except the plane's, where it runs out after 200 ms.
void DriveSeat(LookState& look, qor::kernel::Gamepad& pad, LookTime now) {
  const Counts counts = Sum(look);
  look.history.clear();
  const double scale = WindowScale(look);
  if (PlaneMouse(pad, counts.x / scale, counts.y / scale)) return;
  if (VehicleMouseTurretSeat()) {
    g_free_at = 0;
    return;
  }
  if (FLAGS_vn_vehicle_free_look.Get() && TickBlendVehicleView()) {
    return TurnFreeLook(look, pad, counts, now);
  }
  NoteSeatLook(counts.x / scale, counts.y / scale);
  g_free_at = 0;
}

int16_t Pushed(int16_t current, double amount) {
  if (!std::isfinite(amount) || amount == 0) return current;
  // Any non-zero amount pushes at least 0.15 of the way: 0.5 becomes 0.15 + 0.85 * 0.5 = 0.575, or
  // 18841 added to a centred stick.
  const double size =
      std::abs(amount) >= 1 ? 1 : kStickFloor + (1 - kStickFloor) * std::abs(amount);
  const double value = std::round(std::copysign(size, amount) * 32767 + current);
  // The stick's present value is part of the sum, which can pass the 16-bit range and must be
  // clamped before the cast.
  return static_cast<int16_t>(std::clamp(value, -32768.0, 32767.0));
}

// Each move counts in every read of its window, so the push follows the mouse's speed.
void PushRightStick(const LookState& look, qor::kernel::Gamepad& pad) {
  const Counts counts = Sum(look);
  if (counts.x == 0 && counts.y == 0) return;
  const double k = qor::cvar::Bounded(FLAGS_vn_mouse_vehicle_sensitivity.Get(), 0.05, 10.0) *
                   kStickPerCount / WindowScale(look);
  pad.right_x = Pushed(pad.right_x, counts.x * k);
  pad.right_y = Pushed(pad.right_y, (VehicleMouseInverted() ? 1 : -1) * counts.y * k);
}

}  // namespace

// Decides who uses the mouse's motion on this read. With the look setting on and a fresh camera
// that is normally LookFrame, and this function only does upkeep. Otherwise a driven seat goes to
// DriveSeat, and the remaining cases push the right stick.
void LookPad(qor::kernel::Gamepad& pad, bool seated) {
  LookState& look = Look();
  std::lock_guard lock(look.mutex);
  const LookTime now = LookClock::now();
  DropOldMoves(look, now, seated);
  if (StickPushed(pad) && MouseStill(look, now)) look.last_stick = now;

  // Typing in chat counts as idle, as does a bomber seat, even with the mouse in use.
  const bool idle = !(MouseInUse() && !comms::Typing()) || BomberSeat();
  const bool fresh = look.IsCameraFresh(now);
  bool frame_live = fresh && FLAGS_vn_look.Get();
  bool seat_drive = false;
  if (FLAGS_vn_native_input.Get() && FLAGS_vn_mouse_vehicle_aim.Get() && seated && !idle) {
    // A seat that takes the mouse as a stick goes to DriveSeat even while the camera is fresh.
    frame_live = fresh && !MouseStickSeat() && FLAGS_vn_look.Get();
    seat_drive = !frame_live;
  }
  // Counts gathered for one way of steering must not act on another. look.seat_drive still holds
  // the last read's value here, so the vehicle and plane mouse are reset only when a seat drive
  // ends.
  if (idle || seat_drive != look.seat_drive) {
    look.history.clear();
    ForgetFreeLook();
    if (look.seat_drive) {
      ResetVehicleMouse();
      ResetPlaneMouse();
    }
    // LookFrame reads this and stands aside while it is set, so that the same motion does not
    // drive both.
    look.seat_drive = seat_drive;
  }
  if (idle || frame_live) return;
  if (seat_drive) return DriveSeat(look, pad, now);
  g_free_at = 0;
  if (SpawnMouseActive()) return look.history.clear();
  PushRightStick(look, pad);
}

bool LocalOnFoot() {
  LookState& look = Look();
  std::lock_guard lock(look.mutex);
  return look.WasOnFoot(kOnFootFrames);
}

bool VehicleFreeLook(double& yaw, double& pitch) {
  // The outputs are left alone when this returns false, which it does once 200 ms have passed
  // since a pad read last fed the free look.
  const int64_t at = g_free_at;
  if (at == 0 ||
      Nanoseconds(LookClock::now()) - at > std::chrono::nanoseconds(kFreeLookLife).count()) {
    return false;
  }
  yaw = Load(g_free_yaw);
  pitch = Load(g_free_pitch);
  return true;
}

}  // namespace varnok
