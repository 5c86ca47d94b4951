// How far a stick counts as pushed: its dead zone in one of two shapes. Plain arithmetic on axes
// from -1 to 1.
#pragma once

namespace varnok {

struct Stick {
  double x = 0;
  double y = 0;
};

// `dead_zone` from 0 to 0.4. Modern shapes the stick as a whole, Original each axis alone.
Stick LeftStickResponse(Stick stick, double dead_zone, bool modern);
Stick RightStickResponse(Stick stick, double dead_zone, bool modern);

}  // namespace varnok
