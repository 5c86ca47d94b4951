/*
 * Packs the raw float arrays of camera and weapon moves into value types and tests whether a
 * camera move belongs to a draw. The pointers are read only during the calls, and the results hold
 * copies.
 */
#include "prismark/draw/notes/move_notes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace prismark {
namespace {

using Point = std::array<double, 3>;

constexpr double kFollowedTolerance = 0.5;

double SquaredDistance(const Point& a, const Point& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
  return sum;
}

}  // namespace

AttachedCameraMove AttachedCameraMoveOf(const float* position, const float* move,
                                        const float* followed) {
  AttachedCameraMove attached;
  std::copy_n(position, attached.position.size(), attached.position.begin());
  std::copy_n(followed, attached.followed.size(), attached.followed.begin());
  std::copy_n(move, attached.move.size(), attached.move.begin());
  return attached;
}

double AttachedCameraMove::SquaredDistanceTo(const Point& eye) const {
  return SquaredDistance(position, eye);
}

bool AttachedCameraMove::Fits(const Point& eye, const Mat4d& inverse_world,
                              double tolerance) const {
  // In model space the followed object may lie at most 0.5 from the origin; both tests compare
  // squares, and a NaN fails them.
  const double off_origin = SquaredDistance(Mat4dTransform(inverse_world, followed), {});
  return SquaredDistanceTo(eye) <= tolerance * tolerance &&
         off_origin <= kFollowedTolerance * kFollowedTolerance;
}

WeaponLayerMove WeaponLayerMoveOf(const float* move, float field_of_view_degrees) {
  if (!move) return {};
  WeaponLayerMove weapon{.on = true};
  std::copy_n(move, weapon.move.size(), weapon.move.begin());
  // The clamp keeps the half angle between 0.5 and 85 degrees, where the tangent is finite and not
  // 0; 90 degrees gives a `py` of 1.
  const double half_angle =
      std::clamp(field_of_view_degrees, 1.0f, 170.0f) * 0.5 * std::numbers::pi / 180;
  weapon.py = static_cast<float>(1 / std::tan(half_angle));
  return weapon;
}

}  // namespace prismark
