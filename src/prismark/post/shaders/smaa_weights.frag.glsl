// Follows each edge to its ends, and looks up how much of the pixels on either side lies beyond
// the silhouette that the ends suggest. Follows the preset's defines; smaa_tables.h describes the
// two tables.
//
// Red: what the pixel takes from the one above. Green: what that one takes from it. Blue and alpha:
// the same for the pixel on the left.
//
// Pixels are shaded in groups, and a group may run every instruction, the branches that none of
// its pixels takes included; it leaves a loop only when none of them goes on. So the searches stay
// loops, and each kind of line has one loop body that turns only as often as a pixel needs it,
// which keeps the cost of the many pixels without an edge low.

#extension GL_EXT_control_flow_attributes : require

#include "aa_constants.glsl"

layout(set = 0, binding = 1) uniform sampler2D edgesTex;
layout(set = 0, binding = 2) uniform sampler2D areaTex;
layout(set = 0, binding = 3) uniform sampler2D searchTex;
layout(location = 0) out vec4 out_weights;

const float kStraightBlock = 16.0;
const int kDiagonalBlock = 20;
const int kDiagonalColumn = 80;
const int kShortestDiagonal = 4;
const float kCornerRounding = 0.25;

// The left and top edge at an offset from this pixel.
vec2 Edges(vec2 offset) {
  return textureLod(edgesTex, (gl_FragCoord.xy + offset) * rt_metrics.xy, 0.0).rg;
}

// Whether the pixel at a whole offset has its left and its top edge. Edges are 0 or 1, and a
// filtered read at the pixel's centre would mix in a neighbour by a rounding step at most, so a
// plain read tells the same.
bvec2 PixelEdges(ivec2 offset) {
  ivec2 pixel = InPicture(ivec2(gl_FragCoord.xy) + offset);
  return greaterThan(texelFetch(edgesTex, pixel, 0).rg, vec2(0.5));
}

// Straight lines are followed as if they lay; for standing ones the picture is transposed. So x
// tells of an edge that crosses the line, and y of the line itself.
vec2 LineEdges(bool standing, vec2 offset) {
  vec2 edges = Edges(standing ? offset.yx : offset);
  return standing ? edges.gr : edges;
}

// How many further pixels the line has in a direction, -1 or 1. Each filtered read holds the edges
// of two of them and of the two above.
float FollowLine(bool standing, float direction) {
  float first = max(direction, 0.0);
  float pixels = 0.0;
  ivec2 pair = ivec2(0);
  [[dont_unroll]] for (int i = 0; i < SEARCH_STEPS; ++i) {
    pixels = 2.0 * float(i);
    vec2 offset = vec2(first + direction * (pixels + 0.25), -0.125);
    pair = ivec2(LineEdges(standing, offset) * 32.0 + 0.5);
    if (pair.x != 0 || pair.y < 28) break;
  }
  ivec2 entry = ivec2(min(pair.x, 31) + 32 * int(first), min(32 - pair.y, 15));
  return pixels + round(texelFetch(searchTex, entry, 0).r * 2.0) - (1.0 - first);
}

// A crossing edge that goes on for another pixel belongs to a true corner, which stays sharp.
vec2 CornerFactors(bool standing, vec2 reach, vec2 ends) {
  vec2 nearer = step(reach, reach.yx);
  nearer *= (1.0 - kCornerRounding) / (nearer.x + nearer.y);
  vec2 below = vec2(LineEdges(standing, vec2(ends.x, 1)).x, LineEdges(standing, vec2(ends.y, 1)).x);
  vec2 above =
      vec2(LineEdges(standing, vec2(ends.x, -2)).x, LineEdges(standing, vec2(ends.y, -2)).x);
  return 1.0 - vec2(dot(nearer, below), dot(nearer, above));
}

vec2 StraightWeights(bool standing) {
  vec2 reach = vec2(FollowLine(standing, -1.0), FollowLine(standing, 1.0));
  // The sampler repeats the picture's border, where a line would seem to go on for ever.
  float position = floor(gl_FragCoord[int(standing)]);
  reach = min(reach, vec2(position, rt_metrics[2 + int(standing)] - 1.0 - position));
  vec2 ends = vec2(-reach.x, reach.y + 1.0);
  vec2 crossings = vec2(LineEdges(standing, vec2(ends.x, -0.25)).x,
                        LineEdges(standing, vec2(ends.y, -0.25)).x);
  vec2 texel = round(crossings * 4.0) * kStraightBlock + sqrt(reach) + 0.5;
  vec2 weights = textureLod(areaTex, texel / vec2(textureSize(areaTex, 0)), 0.0).rg;
#if DIAGONAL_STEPS > 0
  weights *= CornerFactors(standing, reach, ends);
#endif
  return weights;
}

#if DIAGONAL_STEPS > 0
// Diagonals are followed as if they rose to the right, as stairs of pixels with a left and a top
// edge; for falling ones the picture is mirrored.
bvec2 StairEdges(bool falling, ivec2 offset) {
  ivec2 left = falling ? ivec2(1 - offset.x, offset.y) : offset;
  ivec2 top = falling ? ivec2(-offset.x, offset.y) : offset;
  return bvec2(PixelEdges(left).x, PixelEdges(top).y);
}

// The further stairs in a direction, 1 being up, and the pattern of their end.
ivec2 FollowStairs(bool falling, int direction) {
  ivec2 stride = ivec2(direction, -direction);
  [[dont_unroll]] for (int stairs = 0; stairs < DIAGONAL_STEPS; ++stairs) {
    bvec2 next = StairEdges(falling, (stairs + 1) * stride);
    if (all(next)) continue;
    ivec2 last = stairs * stride;
    bool turns_out = direction > 0 ? next.x : next.y;
    bool turns_in = direction > 0 ? StairEdges(falling, last + ivec2(1, 0)).y
                                  : StairEdges(falling, last + ivec2(0, 1)).x;
    return ivec2(stairs, int(turns_out) + 2 * int(turns_in));
  }
  return ivec2(DIAGONAL_STEPS, 0);
}

vec2 DiagonalWeights(bool falling) {
  ivec2 up = FollowStairs(falling, 1);
  // Without its side edge the pixel is the second half of a wide stair, and so the lower end.
  ivec2 down = StairEdges(falling, ivec2(0)).x ? FollowStairs(falling, -1)
                                               : ivec2(0, int(StairEdges(falling, ivec2(-1, 0)).y));
  if (down.x + up.x + 1 < kShortestDiagonal) return vec2(0.0);
  ivec2 texel = ivec2(down.y, up.y) * kDiagonalBlock + ivec2(down.x, up.x);
  return texelFetch(areaTex, texel + ivec2(kDiagonalColumn, 0), 0).rg;
}
#endif

void main() {
  out_weights = vec4(0.0);
  vec2 edges = texelFetch(edgesTex, ivec2(gl_FragCoord.xy), 0).rg;
  if (edges == vec2(0.0)) discard;
#if DIAGONAL_STEPS > 0
  // Rising diagonals, then falling ones.
  int diagonal = edges.g > 0.0 ? 0 : 2;
  [[dont_unroll]] while (diagonal < 2) {
    out_weights.rg += DiagonalWeights(diagonal == 1);
    ++diagonal;
  }
  if (out_weights.rg != vec2(0.0)) return;
#endif
  // Lying lines, then standing ones.
  int line = edges.g > 0.0 ? 0 : edges.r > 0.0 ? 1 : 2;
  [[dont_unroll]] while (line < 2) {
    vec2 weights = StraightWeights(line == 1);
    if (line == 0) {
      out_weights.rg = weights;
      line = edges.r > 0.0 ? 1 : 2;
    } else {
      out_weights.ba = weights;
      line = 2;
    }
  }
}
