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

WeaponLayerMove WeaponLayerMoveOf(const float* move, float field_of_view_degrees) {
  if (!move) return {};
  WeaponLayerMove weapon{.on = true};
  std::copy_n(move, weapon.move.size(), weapon.move.begin());
  const double half_angle =
      std::clamp(field_of_view_degrees, 1.0f, 170.0f) * 0.5 * std::numbers::pi / 180;
  weapon.py = static_cast<float>(1 / std::tan(half_angle));
  return weapon;
}

}  // namespace prismark
