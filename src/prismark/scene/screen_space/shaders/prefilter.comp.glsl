// Makes the view depth and its reduced levels.

layout(local_size_x = kGroupSize, local_size_y = kGroupSize) in;
layout(binding = 1) uniform sampler2D g_srcRawDepth;
layout(binding = 2, r32f) uniform writeonly image2D g_outWorkingDepthMIP0;
layout(binding = 3, r32f) uniform writeonly image2D g_outWorkingDepthMIP1;
layout(binding = 4, r32f) uniform writeonly image2D g_outWorkingDepthMIP2;
layout(binding = 5, r32f) uniform writeonly image2D g_outWorkingDepthMIP3;
layout(binding = 6, r32f) uniform writeonly image2D g_outWorkingDepthMIP4;

#define Texel float

// The mean of the depths near the farthest: thin things in front do not grow in the coarse levels.
float Reduce(float a, float b, float c, float d) {
  vec4 depths = vec4(a, b, c, d);
  vec4 ahead = max(max(a, b), max(c, d)) - depths;
  float radius = 0.75 * View.EffectRadius * kRadiusMultiplier;
  vec4 weights;
  for (int i = 0; i < 4; ++i) weights[i] = Falloff(ahead[i], radius);
  return dot(weights, depths) / dot(weights, vec4(1.0));
}

void Store(int level, ivec2 pixel, float depth) {
  if (level == 0) imageStore(g_outWorkingDepthMIP0, pixel, vec4(depth));
  if (level == 1) imageStore(g_outWorkingDepthMIP1, pixel, vec4(depth));
  if (level == 2) imageStore(g_outWorkingDepthMIP2, pixel, vec4(depth));
  if (level == 3) imageStore(g_outWorkingDepthMIP3, pixel, vec4(depth));
  if (level == 4) imageStore(g_outWorkingDepthMIP4, pixel, vec4(depth));
}

#include "pyramid.glsl"

void main() {
  vec2 middle = vec2(gl_GlobalInvocationID.xy * 2u + 1u) * View.ViewportPixelSize;
  vec4 depths = ViewDepths(textureGather(g_srcRawDepth, middle));
  BuildPyramid(float[](depths.w, depths.z, depths.x, depths.y));
}
