#version 450
// Averages the colours blended for each pixel of the quads that received any.

#include "cmaa_common.glsl"

layout(local_size_x = 4, local_size_y = 32) in;

layout(set = 0, binding = 2, r32ui) uniform readonly uimage2D g_heads;
layout(set = 0, binding = 3, std430) readonly buffer CmaaItems { uint g_items[]; };
layout(set = 0, binding = 4, std430) readonly buffer CmaaLocations { uint g_locations[]; };
layout(set = 0, binding = 5, rgba16f) uniform writeonly image2D g_resolved;

const int kLongestList = 32;

void main() {
  if (gl_GlobalInvocationID.y >= g_control[kPassElements]) return;
  uint place = gl_LocalInvocationID.x;
  uint location = g_locations[gl_GlobalInvocationID.y];
  ivec2 quad = ivec2(location >> 16u, location & 0xFFFFu);
  ivec2 pixel = 2 * quad + ivec2(place & 1u, place >> 1u);
  if (!Within(pixel, c_size)) return;

  vec4 sum = vec4(0.0);
  uint link = imageLoad(g_heads, quad).r;
  for (int i = 0; i < kLongestList && link != kNoLink && (link & kLinkIndex) < c_items_max; ++i) {
    uint item = 3u * (link & kLinkIndex);
    if (link >> 30u == place) {
      vec3 color = vec3(unpackHalf2x16(g_items[item + 1u]), unpackHalf2x16(g_items[item + 2u]).x);
      sum += vec4(color, 1.0) * ((link & kLinkComplex) != 0u ? 1.8 : 0.8);
    }
    link = g_items[item];
  }
  if (sum.a > 0.0) imageStore(g_resolved, pixel, vec4(sum.rgb / sum.a, 1.0));
}
