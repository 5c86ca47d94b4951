#version 450

// Blurs along the edges of a picture whose alpha holds its luma. EXTREME finds fainter edges and
// follows them further.

#include "luma.glsl"

#ifdef EXTREME
const float kEdgeThreshold = 0.063;
const float kEdgeThresholdMin = 0.0312;
const float kSpanMax = 12.0;
#else
const float kEdgeThreshold = 0.166;
const float kEdgeThresholdMin = 0.0833;
const float kSpanMax = 8.0;
#endif

layout(local_size_x = 16, local_size_y = 8) in;
layout(push_constant) uniform Constants {
  uvec2 yu_size;
  vec2 yu_texel_size;
};
layout(set = 0, binding = 0) uniform sampler2D yu_source;
layout(set = 1, binding = 0, rgb10_a2) uniform writeonly image2D yu_destination;

// `offset` is in texels from this invocation's pixel.
vec4 Tap(vec2 offset) {
  return textureLod(yu_source, (vec2(gl_GlobalInvocationID.xy) + 0.5 + offset) * yu_texel_size, 0.0);
}

vec3 TapPair(vec2 offset) { return 0.5 * (Tap(offset).rgb + Tap(-offset).rgb); }

// Across the luma's gradient, and the longer the closer the edge runs to an axis. The corners are
// top left, top right, bottom left, bottom right.
vec2 EdgeSpan(vec4 corners) {
  vec2 gradient = vec2(dot(corners, vec4(-1, 1, -1, 1)), dot(corners, vec4(-1, -1, 1, 1)));
  vec2 direction = vec2(gradient.y, -gradient.x);
  float reduction = max(dot(corners, vec4(0.25 * 0.125)), 1.0 / 128.0);
  float shorter = min(abs(direction.x), abs(direction.y));
  return clamp(direction / (shorter + reduction), -kSpanMax, kSpanMax);
}

vec3 Filter() {
  vec4 centre = Tap(vec2(0));
  vec4 corners = vec4(Tap(vec2(-1, -1)).a, Tap(vec2(1, -1)).a, Tap(vec2(-1, 1)).a, Tap(vec2(1, 1)).a);
  float darkest = min(centre.a, min(min(corners.x, corners.y), min(corners.z, corners.w)));
  float lightest = max(centre.a, max(max(corners.x, corners.y), max(corners.z, corners.w)));
  if (lightest - darkest < max(kEdgeThresholdMin, lightest * kEdgeThreshold)) return centre.rgb;

  vec2 span = EdgeSpan(corners);
  vec3 two_taps = TapPair(span / 6.0);
  vec3 four_taps = 0.5 * (two_taps + TapPair(span / 2.0));
  // The outer taps have left the edge when they bring in a luma from beyond the neighbourhood.
  float luma = Luma(four_taps);
  return luma < darkest || luma > lightest ? two_taps : four_taps;
}

void main() {
  if (any(greaterThanEqual(gl_GlobalInvocationID.xy, yu_size))) return;
  imageStore(yu_destination, ivec2(gl_GlobalInvocationID.xy), vec4(Filter(), 1.0));
}
