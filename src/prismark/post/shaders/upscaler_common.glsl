#include "reprojection.glsl"

layout(set = 0, binding = 0, std140) uniform MotionConstants {
  mat4 reprojection;
  vec4 size;  // Width, height and their reciprocals.
  vec4 jitter;
  vec4 depth_range;
};
layout(set = 0, binding = 1) uniform sampler2D depthTex;

float SceneDepth() {
  ivec2 texel = min(ivec2(gl_FragCoord.xy), textureSize(depthTex, 0) - 1);
  return NormalizedDepth(texelFetch(depthTex, texel, 0).r, depth_range.xy);
}
