/*
 * Rescales what lies beyond the dead zone so that output starts from its edge and still reaches
 * full deflection. The modern shapes work on the stick's length and the original ones on each
 * axis.
 */
#include "varnok/input/pad/stick_response.h"

#include <algorithm>
#include <cmath>

namespace varnok {
namespace {

// Even the slightest push of the right stick turns the camera at this share of full speed.
constexpr double kRightStickFloor = 0.15;

double Sign(double value) { return value < 0 ? -1 : 1; }

double OriginalAxis(double value, double dead_zone) {
  const double size = std::abs(value);
  if (size <= dead_zone) return 0;
  return Sign(value) * std::min((size - dead_zone) / (1 - dead_zone), 1.0);
}

Stick OriginalStick(Stick stick, double dead_zone) {
  return {OriginalAxis(stick.x, dead_zone), OriginalAxis(stick.y, dead_zone)};
}

}  // namespace

Stick LeftStickResponse(Stick stick, double dead_zone, bool modern) {
  if (!modern) return OriginalStick(stick, dead_zone);
  const double length = std::hypot(stick.x, stick.y);
  if (length <= dead_zone) return {};
  // Scales both axes alike, which keeps the direction. Length 0.6 with a dead zone of 0.2 becomes
  // 0.5.
  const double scale = std::min((length - dead_zone) / (1 - dead_zone), 1.0) / length;
  return {stick.x * scale, stick.y * scale};
}

Stick RightStickResponse(Stick stick, double dead_zone, bool modern) {
  if (!modern) return dead_zone == 0 ? stick : OriginalStick(stick, dead_zone);
  const double length = std::hypot(stick.x, stick.y);
  const double size = std::min(length, 1.0);
  const double start = dead_zone + kRightStickFloor;
  // Since start is at least 0.15, this also catches a length of 0 before shape divides by it.
  if (start >= size) return {};
  const double k = std::min((size - start) / (1 - start), 1.0);
  const auto shape = [&](double axis) {
    const double c = k * (axis / length);
    // With k at 0.5, a push straight along x gives 0.15 + 0.85 * 0.5 = 0.575. An axis at exactly 0
    // stays there, or the floor would make it drift.
    return c == 0 ? 0 : Sign(c) * (kRightStickFloor + (1 - kRightStickFloor) * std::abs(c));
  };
  return {shape(stick.x), shape(stick.y)};
}

}  // namespace varnok
