/*
 * Simulates a self-centring stick from mouse motion and hands its position to the input mapping.
 * On each PlaneMouse call a mode is chosen from the seat record and the gun axes; then either the
 * pad takes over and the stick is centred, or the stick springs back, adds the new motion and
 * publishes an output. PlaneMouseConcepts reads that output from the mapping's side while it is
 * recent. All of the state sits in one object behind its mutex, and the helpers that touch it
 * expect the caller to hold that lock.
 */
#include "varnok/input/seat/plane_mouse.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>

#include "qor/base/clock.h"
#include "qor/input/mnk.h"
#include "qor/logging/log.h"
#include "varnok/input/flags/flags.h"
#include "varnok/input/seat/seat_record.h"
#include "varnok/input/seat/vehicle_mouse.h"

namespace varnok {
namespace {

using namespace std::chrono_literals;
using qor::Clock;

constexpr unsigned kFlightAxes = kYawAxis | kPitchAxis;
constexpr auto kPlaneGrace = 1s;
constexpr auto kGunGrace = 300ms;
constexpr auto kHoldOff = 500ms;
constexpr auto kOutputLife = 100ms;
constexpr auto kDebugInterval = 250ms;
constexpr double kPadTakesOver = 0.3;
constexpr double kDeflectedOutput = 0.02;
// Full deflection for 50 counts at sensitivity 1.
constexpr double kStickPerCount = 0.02;
// Twice the full output, so a fast sweep is held at full deflection for a moment while the spring
// eats up the surplus.
constexpr double kStickLimit = 2;
constexpr double kSpringPerSecond = 10;
// With the spring at 10 per second, a step this long already removes the whole deflection, so
// after a longer pause the stick starts from the centre.
constexpr double kLongestStep = 0.1;

struct MouseStick {
  std::mutex mutex;
  bool active = false;
  bool flying = false;
  unsigned axes = 0;
  uint32_t seat_changes = 0;
  double stick_x = 0;
  double stick_y = 0;
  Clock::time_point last_update{};
  Clock::time_point hold_off_until{};
  Clock::time_point gun_grace_until{};
  Clock::time_point plane_grace_until{};
  float output_x = 0;
  float output_y = 0;
  Clock::time_point last_deflected{};
  Clock::time_point last_debug_line{};

  // The output values may stay, because an empty last_deflected already stops PlaneMouseConcepts
  // from handing them out.
  void Clear() {
    active = false;
    axes = 0;
    last_deflected = {};
    stick_x = stick_y = 0;
    last_update = {};
    gun_grace_until = plane_grace_until = {};
  }

  // Unlike Clear this keeps the mode running. Setting last_update keeps the next spring step from
  // covering the time spent centred.
  void Centre(Clock::time_point now) {
    last_deflected = {};
    stick_x = stick_y = 0;
    last_update = now;
  }
};

// Never destroyed, since guest threads may outlive `main`.
MouseStick& g = *new MouseStick;

struct Mode {
  bool flying;
  unsigned axes;
};

double Axis(int16_t value) { return value / 32767.0; }

const char* ModeName(const Mode& mode) {
  if (mode.flying) return "flying the plane";
  if (mode.axes == kFlightAxes) return "turning the gun (yaw and pitch)";
  return mode.axes == kYawAxis ? "turning the gun (yaw only)" : "turning the gun (pitch only)";
}

// Empty when no mouse-stick seat applies; the state is then cleared.
std::optional<Mode> ChooseMode(const std::optional<SeatInfo>& seat, Clock::time_point now) {
  const bool wants_flying =
      seat && seat->kind == SeatKind::kPlanePilot && FLAGS_vn_plane_mouse_aim.Get();
  unsigned gun_axes = 0;
  if (wants_flying) {
    g.plane_grace_until = now + kPlaneGrace;
  } else if (!seat && g.active && g.flying && now < g.plane_grace_until &&
             FLAGS_vn_plane_mouse_aim.Get()) {
    // A moment without a seat record does not end a flight.
    return Mode{true, kFlightAxes};
  } else {
    // Takes the vehicle mouse's lock while the stick's is held, so that code must not call in here
    // with its own lock held.
    gun_axes = VehicleMouseAxes();
  }
  // Must come before the gun grace is set below, as Clear wipes it. It also makes the mode
  // inactive, so StartMode begins afresh and the old seat's axes are not carried over by the grace
  // further down.
  if (seat && g.active && seat->changes != g.seat_changes) g.Clear();
  if (gun_axes != 0) {
    g.gun_grace_until = now + kGunGrace;
    return Mode{false, gun_axes};
  }
  if (wants_flying) return Mode{true, kFlightAxes};
  // The gun axes lapse as soon as no turning part was updated for a short while. For 300 ms the
  // last axes are kept, so a brief gap does not reset the stick.
  if (g.active && seat && !g.flying && now < g.gun_grace_until && g.axes != 0) {
    return Mode{false, g.axes};
  }
  if (g.active) g.Clear();
  return std::nullopt;
}

void StartMode(const Mode& mode, const std::optional<SeatInfo>& seat, Clock::time_point now) {
  // A change of gun axes alone, such as yaw to yaw and pitch, is no new mode and keeps the
  // deflection.
  if (g.active && g.flying == mode.flying) return;
  g.active = true;
  g.flying = mode.flying;
  g.stick_x = g.stick_y = 0;
  g.last_update = now;
  g.hold_off_until = {};
  QOR_LOG_INFO("VN mouse stick: seat #{} ({}): {}", seat ? seat->changes : 0,
               seat ? SeatKindName(seat->kind) : "not known", ModeName(mode));
}

// The pad's own sticks win over the mouse for a while.
bool PadTakesOver(const qor::kernel::Gamepad& pad, Clock::time_point now) {
  double largest = std::max(std::abs(Axis(pad.right_x)), std::abs(Axis(pad.right_y)));
  if (g.flying) {
    // In flight the left stick counts too, but on each axis only while LastKeyLeftStick gives 0
    // for it.
    if (qor::input::mnk::LastKeyLeftStick(false) == 0) {
      largest = std::max(largest, std::abs(Axis(pad.left_x)));
    }
    if (qor::input::mnk::LastKeyLeftStick(true) == 0) {
      largest = std::max(largest, std::abs(Axis(pad.left_y)));
    }
  }
  if (largest > kPadTakesOver) g.hold_off_until = now + kHoldOff;
  // Every reading above 0.3 renews the hold-off, so the mouse returns 500 ms after the last one.
  if (largest > kPadTakesOver || now < g.hold_off_until) {
    g.Centre(now);
    return true;
  }
  return false;
}

void SpringBack(Clock::time_point now) {
  const double dt = std::clamp(qor::ToSeconds(now - g.last_update), 0.0, kLongestStep);
  g.last_update = now;
  // A 1/60 s step keeps 1 - 10/60, about 0.83 of the deflection. The min keeps the factor from
  // going negative, which would flip the stick.
  const double kept = 1 - std::min(1.0, kSpringPerSecond * dt);
  g.stick_x *= kept;
  g.stick_y *= kept;
}

void Integrate(double dx, double dy) {
  const double wanted =
      g.flying ? FLAGS_vn_plane_mouse_sensitivity.Get() : FLAGS_vn_mouse_vehicle_sensitivity.Get();
  const double sensitivity = qor::cvar::Bounded(wanted, 0.1, 5);
  const bool inverted =
      g.flying ? FLAGS_vn_mouse_invert_y_flight.Get() : FLAGS_vn_mouse_invert_y_vehicle.Get();
  if (std::isfinite(dx)) g.stick_x += dx * sensitivity * kStickPerCount;
  if (std::isfinite(dy)) g.stick_y += dy * sensitivity * kStickPerCount * (inverted ? -1 : 1);
  g.stick_x = std::clamp(g.stick_x, -kStickLimit, kStickLimit);
  g.stick_y = std::clamp(g.stick_y, -kStickLimit, kStickLimit);
}

void Output(Clock::time_point now) {
  g.output_x = static_cast<float>(std::clamp(g.stick_x, -1.0, 1.0));
  g.output_y = static_cast<float>(std::clamp(-g.stick_y, -1.0, 1.0));
  // Only a visible deflection renews the time. Once the stick has rested near the centre for 100
  // ms the reader gets nothing, and the pad's own values stand.
  if (std::abs(g.output_x) > kDeflectedOutput || std::abs(g.output_y) > kDeflectedOutput) {
    g.last_deflected = now;
  }
  if (FLAGS_vn_debug_vehicle_mouse.Get() && now - g.last_debug_line > kDebugInterval &&
      (g.output_x != 0 || g.output_y != 0)) {
    g.last_debug_line = now;
    QOR_LOG_INFO("VN mouse stick: {} x {:.2f} y {:.2f} (axes {})", g.flying ? "plane" : "gun",
                 g.output_x, g.output_y, g.axes);
  }
}

}  // namespace

bool PlaneMouse(const qor::kernel::Gamepad& pad, double dx, double dy) {
  // Read before the lock is taken, so the seat record's mutex is not held together with this one
  // here.
  const std::optional<SeatInfo> seat = LocalSeat();
  std::lock_guard lock(g.mutex);
  const Clock::time_point now = Clock::now();
  const std::optional<Mode> mode = ChooseMode(seat, now);
  if (!mode) return false;
  StartMode(*mode, seat, now);
  if (seat) g.seat_changes = seat->changes;
  g.axes = mode->axes;
  // Still true: the motion is used up and dropped, so that no other user of the mouse picks it up
  // while the pad has control.
  if (PadTakesOver(pad, now)) return true;
  // The spring acts on the old deflection only. Were it run after Integrate, it would weaken the
  // motion that has just arrived.
  SpringBack(now);
  Integrate(dx, dy);
  Output(now);
  return true;
}

bool PlaneMouseConcepts(float& x, float& y, unsigned& axes) {
  std::lock_guard lock(g.mutex);
  if (!g.active || g.last_deflected == Clock::time_point{} ||
      Clock::now() - g.last_deflected > kOutputLife) {
    return false;
  }
  x = g.output_x;
  y = g.output_y;
  axes = g.axes;
  return axes != 0;
}

bool MouseStickSeat() {
  const std::optional<SeatInfo> seat = LocalSeat();
  if (seat && seat->kind == SeatKind::kPlanePilot && FLAGS_vn_plane_mouse_aim.Get()) return true;
  return VehicleMouseAxes() != 0;
}

void ResetPlaneMouse() {
  std::lock_guard lock(g.mutex);
  g.Clear();
}

}  // namespace varnok
