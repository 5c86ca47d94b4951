/*
 * Wraps the game's mapping of the local player's input: the caller's registers are captured, the
 * game's routine runs, and then the seat is recorded and mouse input is laid over the concepts it
 * left. Two sources feed the mouse part: the spring stick from PlaneMouseConcepts, and the plain
 * look counts that NoteSeatLook gathers under a lock until the next mapping takes them. The stick
 * has precedence, and the look is written only when no stick or gun axis is in use. The seat has
 * to be stored before the mouse is written, because the gun check reads that record.
 */
#include "varnok/input/seat/input_concepts.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <mutex>
#include <string>

#include "qor/base/clock.h"
#include "qor/logging/log.h"
#include "qor/ppc/context.h"
#include "varnok/guest/tick_rate.h"
#include "varnok/input/flags/flags.h"
#include "varnok/input/guest/layout.h"
#include "varnok/input/seat/concept_log.h"
#include "varnok/input/seat/plane_mouse.h"
#include "varnok/input/seat/seat_record.h"
#include "varnok/input/seat/vehicle_mouse.h"

namespace varnok {
namespace {

using namespace std::chrono_literals;
using qor::Clock;
namespace concepts = game::concepts;

constexpr auto kSeatLookLife = 200ms;
constexpr double kSeatLookPerCount = 0.001;
constexpr double kSeatLookGain = 1.35;

struct SeatLook {
  std::mutex mutex;
  double dx = 0;
  double dy = 0;
  Clock::time_point at{};
};

// Never destroyed, since guest threads may outlive `main`.
SeatLook& g_seat = *new SeatLook;

// What the mapping's caller holds at entry.
struct MappingCall {
  GuestRef mapper;
  GuestRef concepts;
  uint32_t return_address;
  uint32_t input_type;
  uint32_t flip;
  GuestRef controllable;
  GuestRef player;
};

// Has to run before the body, which works on the same context and may overwrite these registers.
MappingCall TakeCall(const PPCContext& ctx, uint8_t* base) {
  return {{base, ctx.r3.u32, game::kObjects},
          {base, ctx.r4.u32, game::kObjects},
          static_cast<uint32_t>(ctx.lr),
          ctx.r23.u32,
          ctx.r27.u32,
          {base, ctx.r29.u32, game::kObjects},
          {base, ctx.r31.u32, game::kObjects}};
}

// The plane scheme is tested first, so it decides even when the vehicle is 0. Otherwise a vehicle
// seat is a driver's if its scheme is the driven one or it binds a throttle; a seat with neither
// is a gunner's.
SeatKind KindOf(const SeatInfo& seat) {
  if (seat.scheme == game::controllable::kPlaneScheme) {
    return seat.throttle ? SeatKind::kPlanePilot : SeatKind::kBombers;
  }
  if (seat.vehicle == 0) return SeatKind::kOnFoot;
  return seat.scheme == game::controllable::kDrivenScheme || seat.throttle ? SeatKind::kDriver
                                                                           : SeatKind::kGunner;
}

SeatInfo ReadSeat(const MappingCall& call) {
  SeatInfo seat;
  seat.controllable = call.controllable.address();
  seat.scheme = call.controllable.Get(game::controllable::kScheme);
  seat.class_id = call.controllable.Get(game::kClass);
  seat.vehicle = call.player.Get(game::player::kVehicle);
  seat.seat = call.player.Get(game::player::kSeat);
  seat.analog_bindings = call.concepts.Get(concepts::kAnalogBindings);
  seat.throttle = seat.analog_bindings & concepts::kThrottleBit;
  seat.fire = seat.analog_bindings & concepts::kFireBit;
  seat.kind = KindOf(seat);
  return seat;
}

// StoreSeat returns a record only for a change worth logging. Just then is the logged mapping
// forgotten, so the bindings are not repeated on every tick.
void LearnSeat(const MappingCall& call) {
  const std::optional<SeatInfo> change = StoreSeat(ReadSeat(call));
  if (!change) return;
  QOR_LOG_INFO(
      "VN seat: #{} {}: scheme {}, class {:08X}, controllable {:08X}, vehicle {:08X}, seat {}, "
      "binds analog concepts {:02X} (throttle {}, fire {}), input type {}, flip y {}",
      change->changes, SeatKindName(change->kind), change->scheme, change->class_id,
      change->controllable, change->vehicle, change->seat, change->analog_bindings,
      change->throttle ? "yes" : "no", change->fire ? "yes" : "no", call.input_type, call.flip);
  ForgetLoggedMapping();
}

// The finite test is needed because std::clamp hands a NaN straight through; it becomes a centred
// 0 instead.
float Clamped(double value) {
  return std::isfinite(value) ? static_cast<float>(std::clamp(value, -1.0, 1.0)) : 0.0f;
}

// Returns the note for the concepts log, empty when nothing was written.
const char* WriteMouseStick(const MappingCall& call, double flip, unsigned& axes) {
  float x = 0, y = 0;
  if (!PlaneMouseConcepts(x, y, axes)) return "";
  if (axes & kYawAxis) call.concepts.Set(concepts::kAnalog[game::kYawConcept], Clamped(x));
  if (axes & kPitchAxis)
    call.concepts.Set(concepts::kAnalog[game::kPitchConcept], Clamped(y * flip));
  return " (mouse stick written)";
}

double TickLength(const MappingCall& call) {
  const float length = call.concepts.Get(concepts::kTickLength);
  // A length outside this range, or a NaN, would blow up the division in WriteSeatLook, so the
  // simulation's own tick length stands in.
  return length > 0.001f && length < 0.5f ? length : TickSeconds().first;
}

// The larger of the pad's own value and the mouse's wins.
void WriteLarger(const GuestRef& concepts_record, uint32_t concept_id, double value) {
  const qor::ppc::GuestField<float> field = concepts::kAnalog[concept_id];
  // The value is capped at 1 before the comparison, so a pad at full deflection keeps its
  // direction even against a mouse value of 3.
  if (std::min(1.0, std::abs(value)) > std::abs(concepts_record.Get(field))) {
    concepts_record.Set(field, Clamped(value));
  }
}

const char* WriteSeatLook(const MappingCall& call, double flip, unsigned axes) {
  double dx, dy;
  Clock::duration age;
  {
    // The counts are taken out before any test below can return, so motion made while a gun or
    // plane has the mouse is dropped and does not jerk the view later.
    std::lock_guard lock(g_seat.mutex);
    dx = std::exchange(g_seat.dx, 0);
    dy = std::exchange(g_seat.dy, 0);
    age = Clock::now() - g_seat.at;
  }
  if (age >= kSeatLookLife || axes != 0 || VehicleMouseAxes() != 0) return "";
  const double tick = TickLength(call);
  const double wanted = FLAGS_vn_mouse_vehicle_sensitivity.Get();
  const double k = qor::cvar::Bounded(wanted, 0.05, 10) * kSeatLookGain;
  const double inverted = FLAGS_vn_mouse_invert_y_vehicle.Get() ? -1 : 1;
  // Dividing by the tick turns counts per tick into a rate. At sensitivity 1, 20 counts in a 1/30
  // s tick give 0.001 * 20 * 1.35 * 30 = 0.81, and 10 counts in a 1/60 s tick give the same.
  WriteLarger(call.concepts, game::kLookYawConcept, kSeatLookPerCount * dx * k / tick);
  WriteLarger(call.concepts, game::kPitchConcept,
              flip * (-kSeatLookPerCount * dy * k * inverted) / tick);
  return dx != 0 || dy != 0 ? " (seat look written)" : "";
}

const char* WriteMouse(const MappingCall& call) {
  const double flip = (call.flip & 0xFF) != 0 ? -1 : 1;
  unsigned axes = 0;
  // The stick goes first because it fills in the axes that make the seat look stand back. The look
  // is called even then, as it must empty its counts.
  const char* stick = WriteMouseStick(call, flip, axes);
  const char* look = WriteSeatLook(call, flip, axes);
  return *look ? look : stick;
}

}  // namespace

// Adds up, since several calls may fall between two mappings. The time is renewed even by a call
// without motion.
void NoteSeatLook(double x, double y) {
  std::lock_guard lock(g_seat.mutex);
  if (std::isfinite(x)) g_seat.dx += x;
  if (std::isfinite(y)) g_seat.dy += y;
  g_seat.at = Clock::now();
}

void MapInput(PPCContext& ctx, uint8_t* base, PPCFunc* body) {
  const MappingCall call = TakeCall(ctx, base);
  body(ctx, base);
  // The routine also runs for other callers; the return address picks out the one whose registers
  // hold the local player.
  if (call.return_address != game::caller::kLocalMapping || !call.concepts) return;
  static bool is_found = false;
  if (!std::exchange(is_found, true)) {
    QOR_LOG_INFO(
        "VN native input: the local player's mapping found (mapper vtable slot +12 = {:08X})",
        GuestView(base, game::mapper::kMappingMethod).Get<uint32_t>());
  }
  // Comes before LogBindings, so that a new seat clears the remembered mapping first and its
  // bindings are logged in the same call.
  LearnSeat(call);
  if (FLAGS_vn_debug_native_input.Get() && call.mapper) LogBindings(call.mapper);
  const char* written = FLAGS_vn_native_input.Get() ? WriteMouse(call) : "";
  if (FLAGS_vn_debug_native_input.Get()) LogConcepts(call.concepts, written);
}

}  // namespace varnok
