// Directional scaling and sharpening. Only the luma is filtered: across edges with an unsharp
// mask, elsewhere with a separable windowed sinc; the colour is bilinear and then moved to that
// luma. A group makes one block of the output from a tile of the input in shared memory.
// Follows the defines NIS_SCALER (0: sharpen only), NIS_BLOCK_WIDTH, NIS_BLOCK_HEIGHT and
// NIS_THREAD_GROUP_SIZE.

#include "luma.glsl"

layout(local_size_x = NIS_THREAD_GROUP_SIZE) in;

layout(set = 0, binding = 0, std140) uniform const_buffer {
  float kDetectRatio, kDetectThres, kMinContrastRatio, kRatioNorm, kContrastBoost, kEps;
  float kSharpStartY, kSharpScaleY;
  float kSharpStrengthMin, kSharpStrengthScale, kSharpLimitMin, kSharpLimitScale;
  float kScaleX, kScaleY, kDstNormX, kDstNormY, kSrcNormX, kSrcNormY;
  uint kInputViewportOriginX, kInputViewportOriginY, kInputViewportWidth, kInputViewportHeight;
  uint kOutputViewportOriginX, kOutputViewportOriginY, kOutputViewportWidth, kOutputViewportHeight;
  float reserved0, reserved1;
};
layout(set = 0, binding = 1) uniform sampler samplerLinearClamp;
layout(set = 0, binding = 2) uniform texture2D in_texture;
layout(set = 0, binding = 3, rgba16f) uniform writeonly image2D out_texture;

const ivec2 kBlock = ivec2(NIS_BLOCK_WIDTH, NIS_BLOCK_HEIGHT);
const int kMargin = 3;
const ivec2 kTile = kBlock + 2 * kMargin + 2;
shared float s_luma[kTile.y][kTile.x];
shared uint s_edges[kTile.y][kTile.x];  // Four weights, one for each of kAcross.

const ivec2 kAcross[4] = {ivec2(1, 0), ivec2(0, 1), ivec2(1, 1), ivec2(1, -1)};

float LumaAt(ivec2 p) { return s_luma[p.y][p.x]; }
vec4 EdgesAt(ivec2 p) { return unpackUnorm4x8(s_edges[p.y][p.x]); }

// Positions are in input texels, whose centres are at whole numbers.
vec2 InputPosition(ivec2 pixel) { return (vec2(pixel) + 0.5) * vec2(kScaleX, kScaleY) - 0.5; }

vec3 ColorAt(vec2 position) {
  position = clamp(position, vec2(0.0), vec2(kInputViewportWidth, kInputViewportHeight) - 1.0);
  position += vec2(kInputViewportOriginX, kInputViewportOriginY) + 0.5;
  vec2 uv = position * vec2(kSrcNormX, kSrcNormY);
  return textureLod(sampler2D(in_texture, samplerLinearClamp), uv, 0.0).rgb;
}

// An edge runs across a direction when the luma changes much more along it than at right angles.
vec4 DetectEdges(ivec2 p) {
  vec4 change = vec4(0.0);
  for (int y = -1; y <= 1; ++y) {
    for (int x = -1; x <= 1; ++x) {
      change += sign(vec4(x, y, x + y, x - y)) * LumaAt(p + ivec2(x, y));
    }
  }
  change = abs(change);
  vec4 other_pair = min(change.zzxx, change.wwyy);
  vec4 needed = max(max(change.yxwz * kDetectRatio, other_pair), kDetectThres);
  vec4 weights = change * vec4(greaterThan(change, needed));
  return weights / max(dot(weights, vec4(1.0)), 1e-6);
}

// Scales and limits what the unsharp mask adds to `luma`. Bright pixels get less, and so do those
// with a flat area on one side, where it would show as a halo.
float LimitDetail(float detail, float luma, vec3 before, vec3 after) {
  float dark = 1.0 - clamp((luma - kSharpStartY) * kSharpScaleY, 0.0, 1.0);
  float limit = (dark * kSharpLimitScale + kSharpLimitMin) * max(luma, 0.0);
  detail = clamp(detail * (dark * kSharpStrengthScale + kSharpStrengthMin), -limit, limit);

  vec2 near = vec2(before.z, after.x), middle = vec2(before.y, after.y);
  vec2 far = vec2(before.x, after.z);
  vec2 contrast = max(near, max(middle, far)) - min(near, min(middle, far));
  float ratio = max(contrast.x, contrast.y) / (min(contrast.x, contrast.y) + kEps);
  float one_sided = clamp((ratio - kMinContrastRatio) * kRatioNorm, 0.0, 1.0);
  return detail * (1.0 - one_sided) * kContrastBoost;
}

#if NIS_SCALER
layout(set = 0, binding = 4) uniform sampler2D coef_scaler;
layout(set = 0, binding = 5) uniform sampler2D coef_usm;

const float kPhases = 64.0;

// Six taps, for a position between the third and the fourth.
mat2x3 Taps(sampler2D table, float fraction) {
  int phase = int(min(fraction * kPhases + 0.5, kPhases - 1.0));
  vec4 low = texelFetch(table, ivec2(0, phase), 0);
  vec4 high = texelFetch(table, ivec2(1, phase), 0);
  return mat2x3(low, high.xy);
}

float Weighted(mat2x3 taps, mat2x3 values) {
  return dot(taps[0], values[0]) + dot(taps[1], values[1]);
}

// Holds a filtered value between the two middle ones, so that the sinc's lobes do not ring.
float Interpolated(mat2x3 taps, mat2x3 values) {
  float a = values[0].z, b = values[1].x;
  return clamp(Weighted(taps, values), min(a, b), max(a, b));
}

float FilterSeparable(vec2 position) {
  ivec2 first = ivec2(position) - 2;
  mat2x3 taps = Taps(coef_scaler, fract(position.x));
  mat2x3 rows, row;
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 6; ++x) row[x / 3][x % 3] = LumaAt(first + ivec2(x, y));
    rows[y / 3][y % 3] = Interpolated(taps, row);
  }
  return Interpolated(Taps(coef_scaler, fract(position.y)), rows);
}

// Interpolates along each of the six nearest lines of texels that run with the edge, then filters
// across them.
float FilterAcross(vec2 position, ivec2 across) {
  vec2 normal = vec2(across);
  ivec2 along = across.y == 0 ? ivec2(0, 1) : ivec2(1, -across.x * across.y);
  float fraction = fract(dot(position, normal));
  mat2x3 lines;
  for (int i = 0; i < 6; ++i) {
    vec2 foot = position + (float(i - 2) - fraction) * normal / dot(normal, normal);
    float share = fract(across.y == 0 ? foot.y : foot.x);
    ivec2 texel = ivec2(round(foot - share * vec2(along)));
    lines[i / 3][i % 3] = mix(LumaAt(texel), LumaAt(texel + along), share);
  }
  float luma = Interpolated(Taps(coef_scaler, fraction), lines);
  float detail = Weighted(Taps(coef_usm, fraction), lines);
  vec3 before = fraction <= 0.5 ? lines[0] : vec3(lines[0].yz, lines[1].x);
  vec3 after = fraction <= 0.5 ? vec3(lines[0].z, lines[1].xy) : lines[1];
  return luma + LimitDetail(detail, luma, before, after);
}

float FilteredLuma(vec2 position) {
  ivec2 p = ivec2(position);
  vec2 f = fract(position);
  vec4 edges = mix(mix(EdgesAt(p), EdgesAt(p + ivec2(1, 0)), f.x),
                   mix(EdgesAt(p + ivec2(0, 1)), EdgesAt(p + ivec2(1, 1)), f.x), f.y);
  float separable = FilterSeparable(position);
  float luma = separable;
  for (int i = 0; i < 4; ++i) {
    if (edges[i] > 0.0) luma += edges[i] * (FilterAcross(position, kAcross[i]) - separable);
  }
  return luma;
}
#else
float FilteredLuma(vec2 position) {
  ivec2 p = ivec2(round(position));
  vec4 edges = EdgesAt(p);
  float centre = LumaAt(p);
  float luma = centre;
  for (int i = 0; i < 4; ++i) {
    vec3 before = vec3(LumaAt(p - 2 * kAcross[i]), LumaAt(p - kAcross[i]), centre);
    vec3 after = vec3(centre, LumaAt(p + kAcross[i]), LumaAt(p + 2 * kAcross[i]));
    luma += edges[i] * LimitDetail(centre - 0.5 * (before.y + after.y), centre, before, after);
  }
  return luma;
}
#endif

ivec2 CellOf(int index, ivec2 size) { return ivec2(index % size.x, index / size.x); }

void main() {
  int thread = int(gl_LocalInvocationIndex);
  ivec2 block = ivec2(gl_WorkGroupID.xy) * kBlock;
  vec2 tile = floor(InputPosition(block)) - float(kMargin);

  for (int i = thread; i < kTile.x * kTile.y; i += NIS_THREAD_GROUP_SIZE) {
    ivec2 p = CellOf(i, kTile);
    s_luma[p.y][p.x] = Luma(ColorAt(tile + vec2(p)));
  }
  barrier();
  const ivec2 kInner = kTile - 2 * kMargin;
  for (int i = thread; i < kInner.x * kInner.y; i += NIS_THREAD_GROUP_SIZE) {
    ivec2 p = CellOf(i, kInner) + kMargin;
    s_edges[p.y][p.x] = packUnorm4x8(DetectEdges(p));
  }
  barrier();
  for (int i = thread; i < kBlock.x * kBlock.y; i += NIS_THREAD_GROUP_SIZE) {
    ivec2 pixel = block + CellOf(i, kBlock);
    if (pixel.x >= kOutputViewportWidth || pixel.y >= kOutputViewportHeight) continue;
    vec2 position = InputPosition(pixel);
    vec3 color = ColorAt(position);
    color += FilteredLuma(position - tile) - Luma(color);
    imageStore(out_texture, pixel + ivec2(kOutputViewportOriginX, kOutputViewportOriginY),
               vec4(clamp(color, 0.0, 1.0), 1.0));
  }
}
