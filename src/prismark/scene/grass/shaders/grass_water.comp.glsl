// Water is where the scene has turned markedly bluer although nothing nearer was drawn.
#include "constants.glsl"

layout(local_size_x = 8, local_size_y = 8) in;

layout(binding = 1) uniform sampler2D g_snapColor;
layout(binding = 2) uniform sampler2D g_snapDepth;
layout(binding = 3) uniform sampler2DArray g_finished;
layout(binding = 4) uniform sampler2D g_sceneDepth;
layout(binding = 5, r8) writeonly uniform image2D g_waterOut;

float Blueness(vec3 colour) { return (colour.b + 0.02) / (colour.r + 0.02); }

void main() {
  ivec2 at = ivec2(gl_GlobalInvocationID.xy);
  if (any(greaterThanEqual(at, ivec2(k_water.yz)))) return;
  ivec2 pixel = 2 * at;
  ivec2 finished = min(ivec2((vec2(pixel) + 0.5) * k_finish.xy), textureSize(g_finished, 0).xy - 1);
  vec3 before = texelFetch(g_snapColor, at, 0).rgb;
  vec3 after = texelFetch(g_finished, ivec3(finished, 0), 0).rgb;

  // The depth may have shrunk: the game clears it before it draws the weapon.
  bool is_uncovered = texelFetch(g_sceneDepth, pixel, 0).r <= texelFetch(g_snapDepth, at, 0).r * 1.0001 + 1e-6;
  bool has_changed = distance(after, before) > 0.02 + 0.15 * Luma(before);
  bool is_bluer = after.b + 0.01 > (after.r + 0.01) * 1.15 && Blueness(after) > 1.3 * Blueness(before);
  imageStore(g_waterOut, at, vec4(is_uncovered && has_changed && is_bluer));
}
