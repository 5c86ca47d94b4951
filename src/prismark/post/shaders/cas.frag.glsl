#version 450
// Contrast-adaptive sharpening: strongest where a texel's neighbourhood is far from black and
// white. To scale as well, it interpolates between the four nearest sharpened texels.

#include "scaling_common.glsl"

vec3 SharpenedTexel(ivec2 texel) {
  Cross c = LoadCross(texel);
  float lowest = min(c.ring_min.g, c.centre.g), highest = max(c.ring_max.g, c.centre.g);
  float headroom = clamp(min(lowest, 1.0 - highest) / max(highest, 1e-5), 0.0, 1.0);
  return clamp(Sharpened(c, -sqrt(headroom) / mix(8.0, 5.0, param.x)), 0.0, 1.0);
}

void main() {
  if (size.xy == size.zw) {
    out_color = vec4(SharpenedTexel(OutputPixel()), 1.0);
    return;
  }
  vec2 position = InputPosition();
  ivec2 p = ivec2(floor(position));
  vec2 f = fract(position);
  vec3 upper = mix(SharpenedTexel(p), SharpenedTexel(p + ivec2(1, 0)), f.x);
  vec3 lower = mix(SharpenedTexel(p + ivec2(0, 1)), SharpenedTexel(p + ivec2(1, 1)), f.x);
  out_color = vec4(mix(upper, lower, f.y), 1.0);
}
