#version 450
// Mixes each pixel with its neighbours across the direction in which its weights are largest.

#include "aa_constants.glsl"

layout(set = 0, binding = 1) uniform sampler2D colorTex;
layout(set = 0, binding = 2) uniform sampler2D blendTex;
layout(location = 0) out vec4 out_color;

vec4 WeightsAt(ivec2 pixel) {
  return pixel == InPicture(pixel) ? texelFetch(blendTex, pixel, 0) : vec4(0.0);
}

void main() {
  ivec2 p = ivec2(gl_FragCoord.xy);
  out_color = texelFetch(colorTex, p, 0);
  vec4 own = texelFetch(blendTex, p, 0);
  vec2 vertical = vec2(own.r, WeightsAt(p + ivec2(0, 1)).g);
  vec2 horizontal = vec2(own.b, WeightsAt(p + ivec2(1, 0)).a);
  bool sideways = max(horizontal.x, horizontal.y) > max(vertical.x, vertical.y);
  vec2 weights = sideways ? horizontal : vertical;
  if (weights == vec2(0.0)) return;

  ivec2 across = sideways ? ivec2(1, 0) : ivec2(0, 1);
  vec4 before = mix(out_color, texelFetch(colorTex, InPicture(p - across), 0), weights.x);
  vec4 after = mix(out_color, texelFetch(colorTex, InPicture(p + across), 0), weights.y);
  out_color = mix(before, after, weights.y / (weights.x + weights.y));
}
