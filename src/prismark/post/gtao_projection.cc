/*
 * Recovers the parameters of a perspective projection from a matrix that may also contain the
 * view. Dot products between rows do not change under the view's rotation, so the view need not be
 * known. `FromMatrix` does the work, the plane getters derive distances from the depth terms, and
 * `valid` decides whether the result is handed out.
 */
#include "prismark/post/gtao_projection.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace prismark {
namespace {

enum Row { kX, kY, kZ, kW };

double Dot(const Mat4d& m, Row a, Row b) {
  return m[4 * a] * m[4 * b] + m[4 * a + 1] * m[4 * b + 1] + m[4 * a + 2] * m[4 * b + 2];
}

std::pair<float, float> Planes(const GtaoProjection& projection) {
  const float scale = projection.depth_scale, offset = projection.depth_offset;
  // Depth is scale + offset / w, solved here for depths 0 and 1. Scale 1.001 and offset -0.1001
  // give planes at 0.1 and about 100. Reversed depth swaps them, which `minmax` undoes. A scale of
  // 1 has no far plane, so both getters return the near one.
  const float at_zero = scale != 0 ? -offset / scale : 0;
  const float at_one = scale != 1 ? offset / (1 - scale) : 0;
  if (at_zero > 0 && at_one > 0) return std::minmax(at_zero, at_one);
  const float only = at_zero > 0 ? at_zero : at_one > 0 ? at_one : 0;
  return {only, only};
}

}  // namespace

bool GtaoProjection::FromMatrix(const Mat4d& matrix, GtaoProjection& out) {
  constexpr double kLeastSquaredLength = 1e-8;
  constexpr double kMostResidual = 0.0025;
  const double xx = Dot(matrix, kX, kX), yy = Dot(matrix, kY, kY), ww = Dot(matrix, kW, kW);
  if (!(xx > kLeastSquaredLength && yy > kLeastSquaredLength && ww > kLeastSquaredLength)) {
    return false;
  }
  // The depth row of a perspective is nearly the w row.
  const double scale = Dot(matrix, kZ, kW) / ww;
  const double residual = Dot(matrix, kZ, kZ) - scale * scale * ww;
  if (!(scale > 0.8 && scale < 1.25 && residual <= kMostResidual * ww)) return false;

  const double cx = Dot(matrix, kX, kW) / ww, cy = Dot(matrix, kY, kW) / ww;
  // The x row holds px and cx at right angles: a squared ratio of 1.25 with cx 0.5 gives px 1.
  // Rounding could push the difference below zero, hence the bound.
  const GtaoProjection found{.px = static_cast<float>(std::sqrt(std::max(xx / ww - cx * cx, 0.0))),
                             .py = static_cast<float>(std::sqrt(std::max(yy / ww - cy * cy, 0.0))),
                             .cx = static_cast<float>(cx),
                             .cy = static_cast<float>(cy),
                             .depth_scale = static_cast<float>(scale),
                             .depth_offset = static_cast<float>(matrix[11] - scale * matrix[15])};
  // On failure `out` keeps its former value.
  if (found.valid()) out = found;
  return found.valid();
}

bool GtaoProjection::FromViewProjectionRows(const float* rows, GtaoProjection& out) {
  return FromMatrix(Mat4Transposed(rows), out);
}

float GtaoProjection::near_plane() const { return Planes(*this).first; }

float GtaoProjection::far_plane() const { return Planes(*this).second; }

bool GtaoProjection::valid() const {
  return px > 0 && std::isfinite(px) && py > 0 && std::isfinite(py) && std::isfinite(depth_scale) &&
         std::isfinite(depth_offset) && depth_offset != 0 && near_plane() > 0;
}

}  // namespace prismark
