#version 450
// Blurs each pixel of high contrast along the edge that its diagonal neighbours suggest.

#include "aa_constants.glsl"
#include "luma.glsl"

layout(set = 0, binding = 1) uniform sampler2D colorTex;
layout(location = 0) out vec4 out_color;

const float kLeastContrast = 0.0833;
const float kLeastRelativeContrast = 0.166;
const float kLongestSpan = 8.0;

float LumaAt(ivec2 pixel) { return Luma(texelFetch(colorTex, InPicture(pixel), 0).rgb); }

// The mean of the colours on either side of the pixel.
vec3 Pair(vec2 offset) {
  return 0.5 * (textureLod(colorTex, (gl_FragCoord.xy - offset) * rt_metrics.xy, 0.0).rgb +
                textureLod(colorTex, (gl_FragCoord.xy + offset) * rt_metrics.xy, 0.0).rgb);
}

void main() {
  ivec2 p = ivec2(gl_FragCoord.xy);
  out_color = texelFetch(colorTex, p, 0);
  float centre = Luma(out_color.rgb);
  float nw = LumaAt(p + ivec2(-1, -1)), ne = LumaAt(p + ivec2(1, -1));
  float sw = LumaAt(p + ivec2(-1, 1)), se = LumaAt(p + ivec2(1, 1));
  float lowest = min(centre, min(min(nw, ne), min(sw, se)));
  float highest = max(centre, max(max(nw, ne), max(sw, se)));
  if (highest - lowest < max(kLeastContrast, highest * kLeastRelativeContrast)) return;

  vec2 along = vec2((sw + se) - (nw + ne), (nw + sw) - (ne + se));
  float reduce = max((nw + ne + sw + se) * 0.25 * 0.125, 1.0 / 128.0);
  along = clamp(along / (min(abs(along.x), abs(along.y)) + reduce), -kLongestSpan, kLongestSpan);

  vec3 narrow = Pair(along / 6.0);
  vec3 wide = 0.5 * (narrow + Pair(along * 0.5));
  bool left_the_edge = Luma(wide) < lowest || Luma(wide) > highest;
  out_color.rgb = left_the_edge ? narrow : wide;
}
