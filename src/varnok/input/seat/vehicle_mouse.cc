/*
 * Watches the game's updates of turning parts to learn which gun axes the mouse may drive, and
 * scales the parts' drive value when the simulation does not run at 30 ticks a second.
 * UpdateTurningPart notes the part first and then runs the game's routine, scaled or as it is. The
 * notes belong to one seat, named by its change count, and are dropped once a part is seen under
 * another. VehicleMouseAxes reads them from other threads, so they sit behind a mutex.
 */
#include "varnok/input/seat/vehicle_mouse.h"

#include <array>
#include <chrono>
#include <mutex>
#include <set>

#include "qor/base/clock.h"
#include "qor/logging/log.h"
#include "qor/ppc/context.h"
#include "varnok/guest/tick_rate.h"
#include "varnok/input/flags/flags.h"
#include "varnok/input/guest/layout.h"
#include "varnok/input/seat/seat_record.h"
#include "varnok/menu/api/menu_api.h"

namespace varnok {
namespace {

using namespace std::chrono_literals;
using qor::Clock;
namespace data = game::turning_data;

constexpr auto kAxisLife = 150ms;
constexpr size_t kMostLogged = 64;
constexpr float kFreeSpanDegrees = 359;
constexpr int kGameTickRate = 30;

struct Notes {
  std::mutex mutex;
  uint32_t seat_key = 0;
  // Indexed by concept id. NotePart lets only pitch and yaw through, which keeps the index in
  // range.
  std::array<Clock::time_point, 8> axis_seen{};
  bool yaw_free = false;
  std::set<uint32_t> logged;
};

// Never destroyed, since guest threads may outlive `main`.
Notes& g = *new Notes;

struct Part {
  uint32_t concept_id;
  bool is_limited;
  float lower;
  float upper;
};

// Limits that are equal or reversed count as none. A span from -180 to 180 is 360 degrees and
// free, while -60 to 60 is 120 and not.
bool TurnsFreely(const Part& part) {
  return !part.is_limited || !(part.upper > part.lower) ||
         part.upper - part.lower >= kFreeSpanDegrees;
}

void LogPart(const SeatInfo& seat, uint32_t address, const Part& part, const GuestRef& data) {
  QOR_LOG_INFO(
      "VN vehicle mouse: seat #{} ({}): part {:08X} on concept {} (data {:08X}, {} {:.0f} to "
      "{:.0f} "
      "degrees, {} input)",
      seat.changes, SeatKindName(seat.kind), address, part.concept_id, data.address(),
      part.is_limited ? "limits" : "free, limits", part.lower, part.upper,
      data.Get(data::kIsLinear) == 0 ? "squared" : "linear");
}

void NotePart(const GuestRef& part_object, const GuestRef& data) {
  const uint32_t concept_id = data.Get(data::kConcept);
  if (concept_id != game::kPitchConcept && concept_id != game::kYawConcept) return;
  const std::optional<SeatInfo> seat = LocalSeat();
  if (!seat) return;
  const Part part{concept_id, data.Get(data::kIsLimited) != 0, data.Get(data::kLowerLimit),
                  data.Get(data::kUpperLimit)};

  std::lock_guard lock(g.mutex);
  // Times and the free yaw of the former seat must not speak for the new one, so they go before
  // this part is noted.
  if (seat->changes != g.seat_key) {
    g.seat_key = seat->changes;
    g.axis_seen = {};
    g.yaw_free = false;
    g.logged.clear();
  }
  g.axis_seen[concept_id] = Clock::now();
  // Only ever set here, so one freely turning yaw part is enough and a limited one seen later does
  // not take it back.
  if (concept_id == game::kYawConcept && TurnsFreely(part)) g.yaw_free = true;
  // The order matters: with the flag off or the set full nothing is inserted, and the insert
  // succeeds only for an address not yet logged in this seat.
  if (FLAGS_vn_debug_vehicle_mouse.Get() && g.logged.size() < kMostLogged &&
      g.logged.insert(part_object.address()).second) {
    LogPart(*seat, part_object.address(), part, data);
  }
}

bool SeenRecently(uint32_t concept_id, Clock::time_point now) {
  const Clock::time_point seen = g.axis_seen[concept_id];
  return seen != Clock::time_point{} && now - seen < kAxisLife;
}

// The game tunes the value for its own 30 ticks a second. A part updated within the update of
// another (on this thread) keeps the value that the outer call scaled.
void RunScaled(PPCContext& ctx, uint8_t* base, PPCFunc* body, const GuestRef& data) {
  static constinit std::recursive_mutex drive_mutex;
  static thread_local uint32_t t_scaling = 0;
  // Held while the body runs, because the scaled drive sits in memory that other threads could
  // use: a second one would read it as the plain value and scale it again. It is recursive since
  // an update may run another on the same thread.
  std::lock_guard lock(drive_mutex);
  if (t_scaling == data.address()) return body(ctx, base);
  const float value = data.Get(data::kDrive);
  const uint32_t outer = std::exchange(t_scaling, data.address());
  // At 60 ticks a drive of 1.5 becomes 60 * 1.5 / 30 = 3. The plain value is put back after the
  // body, or the next update would scale the scaled one.
  data.Set(data::kDrive, static_cast<float>(TickRate() * value / kGameTickRate));
  body(ctx, base);
  data.Set(data::kDrive, value);
  t_scaling = outer;
}

}  // namespace

unsigned VehicleMouseAxes() {
  if (!FLAGS_vn_mouse_vehicle_aim.Get() || GameMenuOpen()) return 0;
  const std::optional<SeatInfo> seat = LocalSeat();
  if (!seat || (seat->kind != SeatKind::kDriver && seat->kind != SeatKind::kGunner)) return 0;
  std::lock_guard lock(g.mutex);
  // With another key the notes still describe the former seat. A driver also needs a yaw part that
  // turns freely; a gunner does not.
  if (seat->changes != g.seat_key || (seat->kind == SeatKind::kDriver && !g.yaw_free)) return 0;
  const Clock::time_point now = Clock::now();
  return (SeenRecently(game::kYawConcept, now) ? kYawAxis : 0) |
         (SeenRecently(game::kPitchConcept, now) ? kPitchAxis : 0);
}

bool VehicleMouseTurretSeat() { return VehicleMouseAxes() != 0; }

bool VehicleMouseInverted() { return FLAGS_vn_mouse_invert_y_vehicle.Get(); }

// The seat key and the logged addresses stay, so the next updates in the same seat bring the axes
// back without logging their parts again.
void ResetVehicleMouse() {
  std::lock_guard lock(g.mutex);
  g.axis_seen = {};
  g.yaw_free = false;
}

void UpdateTurningPart(PPCContext& ctx, uint8_t* base, PPCFunc* body) {
  const GuestRef part(base, ctx.r3.u32, game::kObjects);
  const GuestRef data = part.Follow(game::turning_part::kData, game::kObjects);
  if (data && game::kObjects.Holds(ctx.r4.u32)) NotePart(part, data);
  // At 30 ticks the value is right as it is, and data inside the game's image is left unwritten.
  if (TickRate() == kGameTickRate || !data || game::kImage.Holds(data.address())) {
    return body(ctx, base);
  }
  RunScaled(ctx, base, body, data);
}

}  // namespace varnok
