#version 450
// Edge-adaptive enlarging: a windowed sinc over the twelve nearest texels, stretched along the
// local edge and sharpened across it, then held within the four nearest against ringing.

#include "scaling_common.glsl"

// The 4x4 texels around the position without their corners; the inner four come first.
const ivec2 kTaps[12] = {ivec2(0, 0),  ivec2(1, 0),  ivec2(0, 1),  ivec2(1, 1),
                         ivec2(0, -1), ivec2(1, -1), ivec2(-1, 0), ivec2(2, 0),
                         ivec2(-1, 1), ivec2(2, 1),  ivec2(0, 2),  ivec2(1, 2)};

// The gradient at a texel, and how much it is an edge: 1 on a steady slope or a step, and 0 on a
// ridge, which a sharper kernel would only make ring.
vec3 Feature(float centre, float left, float top, float right, float bottom) {
  vec2 before = vec2(left, top), after = vec2(right, bottom);
  vec2 steepest = max(max(abs(after - centre), abs(centre - before)), 1e-8);
  vec2 steady = min(abs(after - before) / steepest, 1.0);
  return vec3(after - before, 0.5 * dot(steady, steady));
}

// A two-lobed sinc as a polynomial of the squared distance. The window ends where `window` times
// that is 1, so a smaller value lets in more of the negative lobe.
float Kernel(float squared, float window) {
  squared = min(squared, 1.0 / window);
  float base = 0.4 * squared - 1.0;
  float fade = window * squared - 1.0;
  return (25.0 / 16.0 * base * base - 9.0 / 16.0) * fade * fade;
}

void main() {
  vec2 position = InputPosition();
  vec2 f = fract(position);
  vec3 c[12];
  float l[12];
  for (int i = 0; i < 12; ++i) {
    c[i] = Load(ivec2(floor(position)) + kTaps[i]);
    l[i] = dot(c[i], vec3(0.5, 1.0, 0.5));
  }

  vec3 upper =
      mix(Feature(l[0], l[6], l[4], l[1], l[2]), Feature(l[1], l[0], l[5], l[7], l[3]), f.x);
  vec3 lower =
      mix(Feature(l[2], l[8], l[0], l[3], l[10]), Feature(l[3], l[2], l[1], l[9], l[11]), f.x);
  vec3 feature = mix(upper, lower, f.y);
  bool level = dot(feature.xy, feature.xy) < 1.0 / 32768.0;
  vec2 across = level ? vec2(1.0, 0.0) : normalize(feature.xy);
  float edge = feature.z * feature.z;

  // Across a diagonal the texels lie closer together, so the kernel can be narrower.
  float narrowing = mix(1.0, 1.0 / max(abs(across.x), abs(across.y)), edge);
  vec2 along = vec2(-across.y, across.x);
  mat2 to_kernel = transpose(mat2(across * narrowing, along * (1.0 - 0.5 * edge)));
  float window = mix(0.5, 0.21, edge);

  vec4 sum = vec4(0.0);
  for (int i = 0; i < 12; ++i) {
    vec2 offset = to_kernel * (vec2(kTaps[i]) - f);
    sum += vec4(c[i], 1.0) * Kernel(dot(offset, offset), window);
  }
  out_color = vec4(clamp(sum.rgb / sum.a, min(min(c[0], c[1]), min(c[2], c[3])),
                         max(max(c[0], c[1]), max(c[2], c[3]))),
                   1.0);
}
