#version 450

#include "motion_blur_common.glsl"
#include "reprojection.glsl"

layout(set = 0, binding = 1) uniform sampler2D depthTex;
layout(location = 0) out vec2 out_motion;

void main() {
  out_motion = vec2(0.0);
  vec2 p = gl_FragCoord.xy;
  if (depth.z < 0.5 || any(greaterThanEqual(p, size.zw))) return;
  float z = NormalizedDepth(texelFetch(depthTex, ivec2(p), 0).r, depth.xy);
  vec2 motion;
  if (z >= 0.0 && z <= 1.0 && Reproject(reprojection, p, z, size.zw, motion)) out_motion = motion;
}
