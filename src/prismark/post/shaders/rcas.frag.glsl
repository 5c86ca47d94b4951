#version 450
// Sharpens each pixel as far as no channel can leave 0..1, less the given number of stops.

#include "scaling_common.glsl"

const float kStrongestLobe = 0.1875;

void main() {
  Cross c = LoadCross(OutputPixel());
  vec3 to_black = min(c.ring_min, c.centre) / max(4.0 * c.ring_max, 1e-5);
  vec3 to_white = (1.0 - max(c.ring_max, c.centre)) / max(4.0 - 4.0 * c.ring_min, 1e-5);
  // A channel that is the same throughout does not change, and so sets no limit.
  bvec3 even = equal(min(c.ring_min, c.centre), max(c.ring_max, c.centre));
  vec3 room = mix(min(to_black, to_white), vec3(kStrongestLobe), even);
  float lobe = clamp(min(room.r, min(room.g, room.b)), 0.0, kStrongestLobe);
  out_color = vec4(Sharpened(c, -lobe * exp2(-param.x)), 1.0);
}
