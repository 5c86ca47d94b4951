/*
 * Multiplies both motor speeds by a factor of 0.1 to 2, or by 0 when vibration is off.
 */
#include "varnok/input/pad/rumble.h"

#include <algorithm>
#include <cmath>

#include "varnok/input/flags/flags.h"

namespace varnok {
namespace {

uint16_t Scaled(uint16_t speed, double strength) {
  const double scaled = std::round(speed * strength);
  // The negated test sends NaN to 0 as well.
  if (!(scaled > 0)) return 0;
  // Limits before converting: 40000 at strength 2 is 80000, which becomes 65535.
  return scaled >= 65535 ? 65535 : static_cast<uint16_t>(scaled);
}

}  // namespace

void ScaleRumble(qor::kernel::Vibration& vibration) {
  const double strength = FLAGS_vn_vibration.Get()
                              ? qor::cvar::Bounded(FLAGS_vn_vibration_strength.Get(), 10, 200) / 100
                              : 0.0;
  vibration.left_motor = Scaled(vibration.left_motor, strength);
  vibration.right_motor = Scaled(vibration.right_motor, strength);
}

}  // namespace varnok
