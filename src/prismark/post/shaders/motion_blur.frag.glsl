#version 450
// Averages the colour along the widest motion around each pixel.

#include "motion_blur_common.glsl"

layout(set = 0, binding = 1) uniform sampler2D colorTex;
layout(set = 0, binding = 2) uniform sampler2D motionTex;
layout(location = 0) out vec4 out_color;

const float kShortestBlur = 0.75;

bool InView(vec2 p) { return all(greaterThanEqual(p, vec2(0.0))) && all(lessThan(p, size.xy)); }

// In colour pixels.
vec2 BlurOf(vec2 p) {
  ivec2 texel = ivec2(clamp(p, vec2(0.0), size.xy - 1.0) * (size.zw / size.xy));
  vec2 way = texelFetch(motionTex, texel, 0).xy * (size.xy / size.zw) * blur.x;
  return length(way) > blur.y ? normalize(way) * blur.y : way;
}

// So a moving thing also blurs over the still pixels beside it.
vec2 WidestAround(vec2 p, vec2 own) {
  const vec2 kDirections[4] = {vec2(-1, 0), vec2(1, 0), vec2(0, -1), vec2(0, 1)};
  vec2 widest = own;
  for (int i = 0; i < 4; ++i) {
    vec2 theirs = BlurOf(p + kDirections[i] * max(blur.y * 0.25, 2.0));
    if (dot(theirs, theirs) > dot(widest, widest)) widest = theirs;
  }
  return widest;
}

// Starts each pixel's taps elsewhere along the line, which hides how few they are.
float GradientNoise(vec2 p) {
  return fract(52.9829189 * fract(dot(p, vec2(0.06711056, 0.00583715))));
}

void main() {
  vec2 p = gl_FragCoord.xy;
  out_color = texelFetch(colorTex, ivec2(p), 0);
  if (!InView(p)) return;
  vec2 own = BlurOf(p);
  vec2 widest = WidestAround(p, own);
  if (length(widest) < kShortestBlur) return;

  float noise = GradientNoise(p);
  vec4 sum = vec4(max(out_color.rgb, 0.0), 1.0);
  for (int i = 0; i < int(blur.z); ++i) {
    vec2 offset = widest * ((float(i) + noise) / blur.z - 0.5);
    vec2 tap = p + offset;
    if (!InView(tap)) continue;
    // A tap counts as far as its blur reaches this pixel, or this pixel's blur reaches it.
    float reach = 0.5 * max(length(BlurOf(tap)), length(own));
    vec3 color = textureLod(colorTex, tap / vec2(textureSize(colorTex, 0)), 0.0).rgb;
    sum += vec4(max(color, 0.0), 1.0) * clamp(reach - length(offset) + 1.0, 0.0, 1.0);
  }
  out_color.rgb = sum.rgb / sum.a;
}
