// A camera whose projections tests can work out without any matrix.
#pragma once

#include <array>
#include <cmath>

#include "prismark/post/upscaler.h"

namespace test {

struct Camera {
  using Point = std::array<double, 3>;
  static constexpr double kNear = 0.1, kFar = 500, kZoom = 1.5;
  static constexpr double kSlope = kFar / (kFar - kNear);

  // The depth from 0 to 1 of a point at this distance.
  static double Depth(double distance) { return kSlope * (1 - kNear / distance); }

  // Where a world point lies from -1 to 1, y up.
  std::array<double, 2> Project(const Point& p) const {
    const double dx = p[0] - x, dz = p[2] - z;
    const double distance = dx * std::sin(yaw) + dz * std::cos(yaw);
    return {kZoom * (dx * std::cos(yaw) - dz * std::sin(yaw)) / distance, kZoom * p[1] / distance};
  }

  Point Unproject(double screen_x, double screen_y, double distance) const {
    const double right = screen_x * distance / kZoom;
    return {x + right * std::cos(yaw) + distance * std::sin(yaw), screen_y * distance / kZoom,
            z - right * std::sin(yaw) + distance * std::cos(yaw)};
  }

  prismark::Mat4d Matrix() const {
    const double s = std::sin(yaw), c = std::cos(yaw);
    return prismark::Mat4dMultiply(
        {kZoom, 0, 0, 0, 0, kZoom, 0, 0, 0, 0, kSlope, -kSlope * kNear, 0, 0, 1, 0},
        {c, 0, -s, s * z - c * x, 0, 1, 0, 0, s, 0, c, -s * x - c * z, 0, 0, 0, 1});
  }

  prismark::ViewProjection ViewProjection() const {
    return prismark::Mat4Transposed<float>(Matrix().data());
  }

  double x = 0, z = 0, yaw = 0;
};

}  // namespace test
