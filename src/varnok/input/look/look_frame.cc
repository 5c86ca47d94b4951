// Once a presented frame: the mouse's motion since the last frame becomes the turn that the next
// camera update applies, and the aim reads meanwhile add.
#include <algorithm>
#include <cmath>

#include "qor/input/mnk.h"
#include "varnok/input/deploy/spawn_mouse.h"
#include "varnok/input/flags/flags.h"
#include "varnok/input/look/fov_state.h"
#include "varnok/input/look/look_state.h"
#include "varnok/input/look/mouse_look.h"
#include "varnok/input/seat/plane_mouse.h"
#include "varnok/input/seat/vehicle_mouse.h"
#include "varnok/menu/api/menu_api.h"

namespace varnok {
namespace {

constexpr double kLongestFrame = 0.1;

bool IsKnownAngle(double radians) { return radians > 0.01 && radians < 3.1; }

// While a host menu or the deploy pointer is up, the runtime lets the pointer go.
void FollowMenu(LookState& look, bool active) {
  if (active == look.menu_active) return;
  look.menu_active = active;
  look.history.clear();
  ResetVehicleMouse();
  ResetPlaneMouse();
  qor::input::mnk::SetMouseLookActive(!active);
}

// At 100 % a count moves the view as far on screen through a zoom as without one.
double ZoomScale(const LookState& look) {
  if (!look.zoomed) return 1;
  const double percent =
      qor::cvar::Bounded(FLAGS_vn_mouse_zoom_sensitivity.Get(), 25.0, 200.0) / 100;
  const double game = g_game_fov.load(std::memory_order_relaxed);
  double share = look.zoom_factor;
  if (IsKnownAngle(game) && IsKnownAngle(look.own_fov)) {
    share = std::clamp(std::tan(game / 2) / std::tan(look.own_fov / 2), 0.02, 1.0);
  }
  return percent * share;
}

void Gather(LookState& look, double dx, double dy, LookTime now) {
  const double sensitivity = qor::cvar::Bounded(FLAGS_vn_mouse_sensitivity.Get(), 0.05, 10.0);
  const double k = sensitivity * kTurnPerCount / WindowScale(look) * ZoomScale(look);
  look.yaw_total += dx * k;
  const double pitch = look.pitch_total - dy * k * (FLAGS_vn_mouse_invert_y.Get() ? -1 : 1);
  const double dt = std::min(kLongestFrame, qor::ToSeconds(now - look.camera_frame_time));
  look.pending_yaw = look.yaw_rate * dt + look.yaw_total;
  // A turn past a limit is not kept, so that turning back moves the view at once.
  const double wanted = dt * look.pitch_rate + pitch + look.pitch_base;
  const double reached = std::clamp(wanted, look.pitch_low, look.pitch_high);
  look.pitch_total = pitch - (wanted - reached);
  look.pending_pitch = reached - look.pitch_base;
}

}  // namespace

void LookFrame() {
  LookState& look = Look();
  std::lock_guard lock(look.mutex);
  const LookTime now = LookClock::now();
  look.frame_time = now;
  look.frame_seen = true;
  ++look.frame_count;
  const bool active = GameMenuOpen() || SpawnMouseActive();
  FollowMenu(look, active);
  const double dx = std::exchange(look.frame_x, 0);
  const double dy = std::exchange(look.frame_y, 0);
  if (!FLAGS_vn_look.Get() || look.seat_drive || active || !look.IsCameraFresh(now)) {
    look.ClearTurn();
    return;
  }
  // While the frame path runs, the pad path gets no motion.
  look.history.clear();
  Gather(look, dx, dy, now);
}

}  // namespace varnok
