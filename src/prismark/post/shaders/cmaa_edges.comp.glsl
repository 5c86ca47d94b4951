#version 450
// Finds the luma edges and collects the pixels where two of them meet. A thread handles a 2x2 quad;
// the group's outer threads only supply contrasts to the inner ones.

#include "cmaa_common.glsl"
#include "luma.glsl"

const int kGroupSide = 16;
layout(local_size_x = kGroupSide, local_size_y = kGroupSide) in;

layout(set = 0, binding = 2) uniform sampler2D g_color;
layout(set = 0, binding = 3, r8ui) uniform writeonly uimage2D g_edges;
layout(set = 0, binding = 4, r32ui) uniform writeonly uimage2D g_heads;
layout(set = 0, binding = 5, std430) writeonly buffer CmaaCandidates { uint g_candidates[]; };

// For each of the group's pixels, its contrast to the right and downwards.
shared vec2 s_contrast[2 * kGroupSide][2 * kGroupSide];

vec2 Contrast(ivec2 local) { return s_contrast[local.y][local.x]; }

void ShareContrasts(ivec2 local, ivec2 pixel) {
  float luma[8];
  for (int i = 0; i < 8; ++i) {
    ivec2 at = clamp(pixel + ivec2(i % 3, i / 3), ivec2(0), c_size - 1);
    luma[i] = Luma(texelFetch(g_color, at, 0).rgb);
  }
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 2; ++x) {
      int i = 3 * y + x;
      s_contrast[local.y + y][local.x + x] = abs(luma[i] - vec2(luma[i + 1], luma[i + 3]));
    }
  }
}

// The pixel's right (axis 0) or bottom edge, which the four that touch its ends weaken.
bool HasEdge(ivec2 local, int axis) {
  float contrast = Contrast(local)[axis];
  if (contrast <= c_threshold) return false;
  ivec2 over = ivec2(1 - axis, axis), back = -over.yx;
  int other = 1 - axis;
  float touching = max(max(Contrast(local)[other], Contrast(local + over)[other]),
                       max(Contrast(local + back)[other], Contrast(local + back + over)[other]));
  return contrast - kLocalContrast * touching > c_threshold;
}

uint FindEdges(ivec2 local, ivec2 pixel) {
  uint mask = (HasEdge(local, 0) ? kRight : 0u) | (HasEdge(local, 1) ? kBottom : 0u) |
              (HasEdge(local - ivec2(1, 0), 0) ? kLeft : 0u) |
              (HasEdge(local - ivec2(0, 1), 1) ? kTop : 0u);
  bool corner = (mask & (kLeft | kRight)) != 0u && (mask & (kTop | kBottom)) != 0u;
  if (corner && Within(pixel, c_size)) {
    uint index = atomicAdd(g_control[kCandidateCount], 1u);
    if (index < c_candidates_max) g_candidates[index] = PackPixel(pixel);
  }
  return mask;
}

void main() {
  ivec2 thread = ivec2(gl_LocalInvocationID.xy);
  ivec2 quad = ivec2(gl_WorkGroupID.xy) * (kGroupSide - 2) + thread - 1;
  ShareContrasts(2 * thread, 2 * quad);
  barrier();
  if (!Within(thread - 1, ivec2(kGroupSide - 2)) || !Within(2 * quad, c_size)) return;

  // Flat quads are written too, so that nothing of an earlier picture is followed.
  imageStore(g_heads, quad, uvec4(kNoLink));
  for (int y = 0; y < 2 && 2 * quad.y + y < c_size.y; ++y) {
    ivec2 local = 2 * thread + ivec2(0, y), pixel = 2 * quad + ivec2(0, y);
    uint even = FindEdges(local, pixel);
    uint odd = FindEdges(local + ivec2(1, 0), pixel + ivec2(1, 0));
    imageStore(g_edges, ivec2(quad.x, pixel.y), uvec4(even | (odd << 4u)));
  }
}
