#version 450
// Blends each candidate as a simple shape and, where it is the step of a Z, the two lines that meet
// there. Edges are vectors of zeros and ones: right, bottom, left, top.

#include "cmaa_common.glsl"

const uint kGroupSize = 128u;
layout(local_size_x = kGroupSize) in;

layout(set = 0, binding = 2) uniform sampler2D g_color;
layout(set = 0, binding = 3, r8ui) uniform readonly uimage2D g_edges;
layout(set = 0, binding = 4, r32ui) uniform uimage2D g_heads;
layout(set = 0, binding = 5, std430) readonly buffer CmaaCandidates { uint g_candidates[]; };
layout(set = 0, binding = 6, std430) writeonly buffer CmaaItems { uint g_items[]; };
layout(set = 0, binding = 7, std430) writeonly buffer CmaaLocations { uint g_locations[]; };

// The lines' blends are spread over the whole group, so that a long line does not hold it up.
const uint kSharedBlends = 768u;
const uvec2 kNoBlend = uvec2(0u);
shared uint s_blend_count;
shared uvec2 s_blends[kSharedBlends];

struct ZShape {
  ivec2 pixel;
  bool lying;
  bool inverted;
};

ivec2 Along(ZShape z) { return z.lying ? ivec2(1, 0) : ivec2(0, -1); }

uint MaskAt(ivec2 p) {
  if (!Within(p, c_size)) return 0u;
  return (imageLoad(g_edges, ivec2(p.x >> 1, p.y)).r >> (4 * (p.x & 1))) & 15u;
}

vec4 EdgesAt(ivec2 p) { return vec4((uvec4(MaskAt(p)) >> uvec4(0u, 1u, 2u, 3u)) & 1u); }

vec3 ColorAt(ivec2 p) { return texelFetch(g_color, clamp(p, ivec2(0), c_size - 1), 0).rgb; }

void Store(ivec2 p, vec3 color, bool complex_shape) {
  if (!Within(p, c_size)) return;
  uint index = atomicAdd(g_control[kItemCount], 1u);
  if (index >= c_items_max) return;
  ivec2 quad = p >> 1;
  uint place = uint((p.y & 1) * 2 + (p.x & 1));
  uint link = (place << 30u) | (complex_shape ? kLinkComplex : 0u) | index;
  uint older = imageAtomicExchange(g_heads, quad, link);
  color = clamp(color, 0.0, 65000.0);
  g_items[3u * index] = older;
  g_items[3u * index + 1u] = packHalf2x16(color.rg);
  g_items[3u * index + 2u] = packHalf2x16(vec2(color.b, 0.0));
  if (older != kNoLink) return;
  uint location = atomicAdd(g_control[kLocationCount], 1u);
  if (location < c_locations_max) g_locations[location] = (uint(quad.x) << 16u) | uint(quad.y);
}

// Towards the right, bottom, left and top neighbour, whose edges are r, b, l and t.
vec4 SimpleShapeWeights(vec4 e, vec4 r, vec4 b, vec4 l, vec4 t) {
  vec4 weights = e;
  float blur = kSimpleShapeBlur;
  if (dot(e, vec4(1.0)) == 2.0) {
    blur *= 0.75;
    weights += 0.9 * vec4(e.g * t.r * (1.0 - l.g) + e.a * b.r * (1.0 - l.a),
                          e.b * r.g * (1.0 - t.b) + e.r * l.g * (1.0 - t.r),
                          e.a * b.b * (1.0 - r.a) + e.g * t.b * (1.0 - r.g),
                          e.r * l.a * (1.0 - b.r) + e.b * r.a * (1.0 - b.b));
  }
  // Many edges around mean texture or lettering, which is better left sharp.
  float around = dot(l.gba + r.rga + t.rba + b.rgb, vec3(1.0));
  return weights * blur * clamp(1.30 - around / 10.0, 0.0, 1.0);
}

void BlendSimpleShape(ivec2 p, vec4 weights) {
  const ivec2 kNeighbours[4] = {ivec2(1, 0), ivec2(0, 1), ivec2(-1, 0), ivec2(0, -1)};
  vec3 color = ColorAt(p) * (1.0 - dot(weights, vec4(1.0)));
  for (int i = 0; i < 4; ++i) {
    if (weights[i] > 0.0) color += weights[i] * ColorAt(p + kNeighbours[i]);
  }
  Store(p, color, false);
}

// How well a pixel, the one before it and the two after it fit a lying Z: normal, then inverted.
vec2 ZScores(vec4 e, vec4 m1, vec4 p1, vec4 p2) {
  float normal = 2.0 + m1.a + p2.g - e.g - p1.a - 0.7 * (p2.a + m1.g + e.b + p1.r);
  float inverted = 2.0 + m1.g + p2.a - e.a - p1.g - 0.7 * (p2.g + m1.a + e.b + p1.r);
  return e.r * vec2(e.a * p1.g * normal, e.g * p1.a * inverted);
}

// The lengths of the lines before and after the step. Neither may be much the longer.
vec2 TraceLines(ZShape z) {
  uvec2 sides = z.lying ? uvec2(kTop, kBottom) : uvec2(kLeft, kRight);
  if (z.inverted) sides = sides.yx;
  ivec2 lengths = ivec2(1);
  uvec2 going = sides;
  for (int i = 0; i < 2 * kLongestLine && going != uvec2(0u); ++i) {
    going &= uvec2(MaskAt(z.pixel - Along(z) * lengths.x),
                   MaskAt(z.pixel + Along(z) * (lengths.y + 1)));
    lengths += ivec2(notEqual(going, uvec2(0u)));
    float limit = min(float(kLongestLine), 1.25 * float(min(lengths.x, lengths.y)) - 0.25);
    if (float(max(lengths.x, lengths.y)) >= limit) break;
  }
  return vec2(lengths);
}

// Pixel i of the line takes `share` of its neighbour on one side, 1 or -1.
void BlendLinePixel(ZShape z, int i, int side, float share) {
  ivec2 across = (z.lying ? ivec2(0, -1) : ivec2(-1, 0)) * (z.inverted ? -side : side);
  ivec2 p = z.pixel + Along(z) * i;
  Store(p, mix(ColorAt(p), ColorAt(p + across), share), true);
}

uvec2 PackBlend(ZShape z, int i, int side, float share) {
  return uvec2(PackPixel(z.pixel), (uint(z.lying) << 31u) | (uint(z.inverted) << 30u) |
                                       (uint(i + 256) << 20u) | (uint(side + 256) << 10u) |
                                       uint(clamp(share, 0.0, 1.0) * 1023.0 + 0.5));
}

void BlendPacked(uvec2 blend) {
  ZShape z = ZShape(UnpackPixel(blend.x), (blend.y >> 31u) != 0u, ((blend.y >> 30u) & 1u) != 0u);
  ivec3 fields = ivec3((uvec3(blend.y) >> uvec3(20u, 10u, 0u)) & 1023u);
  BlendLinePixel(z, fields.x - 256, fields.y - 256, float(fields.z) / 1023.0);
}

void BlendLines(ZShape z, vec2 lengths, float quality) {
  vec2 odd = 0.22 * mod(lengths, 2.0);
  float dampen = clamp((lengths.x + lengths.y - quality) * 0.15, 0.0, 1.0);
  ivec2 halves = ivec2(floor((lengths + 1.0) / 2.0));
  int from = 1 - halves.x, to = halves.y;
  uint count = uint(to - from + 1);
  float slope = 1.0 / (float(count) - odd.x - odd.y);
  float start = (0.5 - odd.x - float(from)) * slope;

  uint slot = atomicAdd(s_blend_count, count);
  bool reserved = slot + count <= kSharedBlends;
  for (int i = from; i <= to; ++i, ++slot) {
    float level = slope * float(i) + start;
    int side = i > 0 ? -1 : 1;
    float share = (i > 0 ? 1.0 - level : level) * dampen;
    // A reservation that does not fit has still raised the count, so its slots will be read.
    if (slot < kSharedBlends) s_blends[slot] = reserved ? PackBlend(z, i, side, share) : kNoBlend;
    if (!reserved) BlendLinePixel(z, i, side, share);
  }
}

void BlendCandidate(ivec2 p) {
  vec4 e = EdgesAt(p);
  vec4 r = EdgesAt(p + ivec2(1, 0)), b = EdgesAt(p + ivec2(0, 1));
  vec4 l = EdgesAt(p - ivec2(1, 0)), t = EdgesAt(p - ivec2(0, 1));
  BlendSimpleShape(p, SimpleShapeWeights(e, r, b, l, t));

  vec2 lying = ZScores(e, l, r, EdgesAt(p + ivec2(2, 0)));
  vec2 standing = ZScores(e.argb, b.argb, t.argb, EdgesAt(p - ivec2(0, 2)).argb);
  bool stands = max(standing.x, standing.y) > max(lying.x, lying.y);
  vec2 scores = stands ? standing : lying;
  float best = max(scores.x, scores.y);
  if (best <= 0.0) return;

  ZShape z = ZShape(p, !stands, scores.y > scores.x);
  float quality = floor(clamp(4.0 - best, 0.0, 3.0));
  vec2 lengths = TraceLines(z) - quality;
  if (lengths.x + lengths.y >= 5.0) BlendLines(z, lengths, quality);
}

void main() {
  if (gl_LocalInvocationIndex == 0u) s_blend_count = 0u;
  barrier();
  if (gl_GlobalInvocationID.x < g_control[kPassElements]) {
    BlendCandidate(UnpackPixel(g_candidates[gl_GlobalInvocationID.x]));
  }
  barrier();
  uint count = min(s_blend_count, kSharedBlends);
  for (uint i = gl_LocalInvocationIndex; i < count; i += kGroupSize) {
    if (s_blends[i] != kNoBlend) BlendPacked(s_blends[i]);
  }
}
