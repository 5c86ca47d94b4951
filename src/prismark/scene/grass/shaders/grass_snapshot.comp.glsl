// Keeps every other pixel of the scene as the grass has left it.
#include "constants.glsl"

layout(local_size_x = 8, local_size_y = 8) in;

layout(binding = 1) uniform sampler2D g_sceneColor;
layout(binding = 2) uniform sampler2D g_sceneDepth;
layout(binding = 3, rgba16f) writeonly uniform image2D g_snapColor;
layout(binding = 4, r32f) writeonly uniform image2D g_snapDepth;

void main() {
  ivec2 at = ivec2(gl_GlobalInvocationID.xy);
  if (any(greaterThanEqual(at, ivec2(k_water.yz)))) return;
  imageStore(g_snapColor, at, vec4(texelFetch(g_sceneColor, 2 * at, 0).rgb, 0));
  imageStore(g_snapDepth, at, texelFetch(g_sceneDepth, 2 * at, 0));
}
