/*
 * Holds the single record of the local player's seat, shared between the mapping hook that stores
 * it and the readers on other threads. One mutex guards the record and its time, and a reader gets
 * a copy only while the record is fresh. StoreSeat also keeps the change count that other code
 * uses as the key of a seat.
 */
#include "varnok/input/seat/seat_record.h"

#include <chrono>
#include <mutex>

#include "qor/base/clock.h"

namespace varnok {
namespace {

using namespace std::chrono_literals;
using qor::Clock;

constexpr auto kSeatLife = 200ms;

constinit std::mutex g_info_mutex;
constinit SeatInfo g_info;
constinit Clock::time_point g_info_at{};

// The caller holds g_info_mutex. The empty time means that nothing was stored yet.
bool IsFresh() { return g_info_at != Clock::time_point{} && Clock::now() - g_info_at <= kSeatLife; }

bool IsSameSeat(const SeatInfo& a, const SeatInfo& b) {
  return a.controllable == b.controllable && a.vehicle == b.vehicle && a.seat == b.seat &&
         a.scheme == b.scheme;
}

}  // namespace

bool LocalSeat(SeatInfo& info) {
  std::lock_guard lock(g_info_mutex);
  if (!IsFresh()) return false;
  info = g_info;
  return true;
}

std::optional<SeatInfo> LocalSeat() {
  SeatInfo info;
  if (!LocalSeat(info)) return std::nullopt;
  return info;
}

bool BomberSeat() {
  std::lock_guard lock(g_info_mutex);
  return IsFresh() && g_info.kind == SeatKind::kBombers;
}

const char* SeatKindName(SeatKind kind) {
  switch (kind) {
    case SeatKind::kOnFoot:
      return "on foot";
    case SeatKind::kPlanePilot:
      return "plane pilot";
    case SeatKind::kDriver:
      return "driver";
    case SeatKind::kGunner:
      return "gunner or passenger";
    case SeatKind::kBombers:
      return "air raid bombers";
    case SeatKind::kNone:
      break;
  }
  return "unknown";
}

std::optional<SeatInfo> StoreSeat(SeatInfo seen) {
  std::lock_guard lock(g_info_mutex);
  bool is_logged = true;
  if (IsSameSeat(seen, g_info)) {
    // The very first record counts even if its fields equal the defaults, so a stored seat never
    // has the key 0. A new class in the same seat counts as well, while new bindings alone are
    // logged but keep the key.
    const bool counts = g_info.changes == 0 || seen.class_id != g_info.class_id;
    seen.changes = g_info.changes + (counts ? 1 : 0);
    is_logged = counts || seen.analog_bindings != g_info.analog_bindings;
  } else {
    seen.changes = g_info.changes + 1;
  }
  // Stored on every call, changed or not, since this is what keeps the record fresh.
  g_info = seen;
  g_info_at = Clock::now();
  if (!is_logged) return std::nullopt;
  return seen;
}

}  // namespace varnok
