#include "prismark/draw/notes/move_notes.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <numbers>

#include "qor/base/clock.h"

namespace prismark {
namespace {

using namespace std::chrono_literals;
using qor::Clock;
using Point = std::array<double, 3>;

constexpr auto kAttachedLife = 500ms;
constexpr double kEyeTolerance = 0.005;
constexpr double kFollowedTolerance = 0.5;
constexpr auto kWeaponLife = 250ms;

struct AttachedMove {
  Point position{};
  Point followed{};
  Mat4d move{};
  std::optional<Clock::time_point> recorded_at;
};

struct {
  std::mutex mutex;
  std::array<AttachedMove, 16> ring;
  size_t next = 0;
  std::atomic<bool> attached_any = false;
} g_attached;

struct {
  std::mutex mutex;
  Mat4d weapon_move{};
  Clock::time_point weapon_until;
  std::atomic<float> weapon_py = 0;
  std::atomic<bool> weapon_on = false;
} g_weapon;

double SquaredDistance(const Point& a, const Point& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
  return sum;
}

}  // namespace

void RecordAttachedCameraMove(const float* position, const float* move, const float* followed) {
  std::lock_guard lock(g_attached.mutex);
  AttachedMove& record = g_attached.ring[g_attached.next];
  g_attached.next = (g_attached.next + 1) % g_attached.ring.size();
  std::copy_n(position, record.position.size(), record.position.begin());
  std::copy_n(followed, record.followed.size(), record.followed.begin());
  std::copy_n(move, record.move.size(), record.move.begin());
  record.recorded_at = Clock::now();
  g_attached.attached_any = true;
}

bool AnyAttachedMove() { return g_attached.attached_any; }

std::optional<Mat4d> FindAttachedMove(const Point& eye, const Mat4d& inverse_world) {
  const Clock::time_point now = Clock::now();
  double nearest = kEyeTolerance * kEyeTolerance;
  std::optional<Mat4d> move;
  std::lock_guard lock(g_attached.mutex);
  for (const AttachedMove& record : g_attached.ring) {
    if (!record.recorded_at || now - *record.recorded_at > kAttachedLife) continue;
    const double distance = SquaredDistance(record.position, eye);
    const double off_origin = SquaredDistance(Mat4dTransform(inverse_world, record.followed), {});
    if (distance <= nearest && off_origin <= kFollowedTolerance * kFollowedTolerance) {
      nearest = distance;
      move = record.move;
    }
  }
  return move;
}

void RecordWeaponLayerMove(const float* move, float field_of_view_degrees) {
  std::lock_guard lock(g_weapon.mutex);
  if (move) {
    const double half_angle =
        std::clamp(field_of_view_degrees, 1.0f, 170.0f) * 0.5 * std::numbers::pi / 180;
    std::copy_n(move, g_weapon.weapon_move.size(), g_weapon.weapon_move.begin());
    g_weapon.weapon_py = static_cast<float>(1 / std::tan(half_angle));
    g_weapon.weapon_until = Clock::now() + kWeaponLife;
  }
  g_weapon.weapon_on = move != nullptr;
}

std::optional<float> WeaponLayerScale() {
  if (!g_weapon.weapon_on) return std::nullopt;
  return g_weapon.weapon_py.load();
}

std::optional<Mat4d> CurrentWeaponLayerMove() {
  std::lock_guard lock(g_weapon.mutex);
  if (Clock::now() > g_weapon.weapon_until) g_weapon.weapon_on = false;
  if (!g_weapon.weapon_on) return std::nullopt;
  return g_weapon.weapon_move;
}

}  // namespace prismark
