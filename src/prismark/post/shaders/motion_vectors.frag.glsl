#version 450

#include "upscaler_common.glsl"

layout(location = 0) out vec2 out_motion;

void main() {
  if (!Reproject(reprojection, gl_FragCoord.xy - jitter.xy, SceneDepth(), size.xy, out_motion)) {
    // It has no history, which a motion out of the picture says.
    out_motion = -2.0 * size.xy;
  }
}
