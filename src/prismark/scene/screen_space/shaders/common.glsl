// Follows a constant block with `View`, `SourceRect`, `WorkingSize` and the step in `Params.x`.
// View space has x to the right, y up and z ahead; pixels count from the top left.

const int kGroupSize = 8;
const float kPi = 3.14159265;
const float kHalfPi = 1.5707963;
const float kGoldenRatio = 0.6180339887498948482;
const float kFarthest = 65504.0;
const float kRadiusMultiplier = 1.457;
const float kFalloffRange = 0.615;
// A pixel is taken to lie this much nearer, so that rounding does not sink it into its surface.
const float kDepthBias = 0.99999;
// In pixels: a sample never falls on the pixel itself.
const float kNearestSample = 1.3;

#define Saturate(x) clamp(x, 0.0, 1.0)

int Step() { return int(Params.x); }

bool InPicture(ivec2 pixel) {
  return all(greaterThanEqual(pixel, ivec2(0))) && all(lessThan(pixel, SourceRect.zw));
}

bool InWorkingArea(ivec2 pixel) {
  return all(greaterThanEqual(pixel, ivec2(0))) && all(lessThan(pixel, ivec2(WorkingSize.xy)));
}

ivec2 ClampToPicture(ivec2 pixel) { return clamp(pixel, ivec2(0), SourceRect.zw - 1); }

ivec2 ClampToWorkingArea(ivec2 pixel) { return clamp(pixel, ivec2(0), ivec2(WorkingSize.xy) - 1); }

vec2 WorkingUv(vec2 pixel) { return (pixel + 0.5) * View.ViewportPixelSize; }

// The sky of a projection without a far plane divides by zero.
float UnpackDepth(float stored, vec2 unpack) {
  float depth = unpack.x / (unpack.y - stored);
  return depth > 0.0 && depth < kFarthest ? depth : kFarthest;
}

float ViewDepth(float stored) { return UnpackDepth(stored, View.DepthUnpackConsts); }

vec4 ViewDepths(vec4 stored) {
  return vec4(ViewDepth(stored.x), ViewDepth(stored.y), ViewDepth(stored.z), ViewDepth(stored.w));
}

// Of a working pixel.
vec3 ViewPosition(vec2 pixel, float depth) {
  return vec3((View.NDCToViewMul * WorkingUv(pixel) + View.NDCToViewAdd) * depth, depth);
}

// The width of a working pixel in view units.
float PixelSize(float depth) { return depth * View.NDCToViewMul_x_PixelSize.x; }

// Gives the pixel's value; `sides` are those to its left, right, top and bottom.
float GatherCross(sampler2D image, ivec2 pixel, out vec4 sides) {
  vec4 before = textureGather(image, vec2(pixel) * View.ViewportPixelSize);
  vec4 after = textureGather(image, vec2(pixel + 1) * View.ViewportPixelSize);
  sides = vec4(before.x, after.z, before.z, after.x);
  return before.y;
}

// How well the surface carries on to each side: 0 at a step in depth, 1 on any slope.
vec4 Edges(float depth, vec4 sides) {
  vec4 rise = sides - depth;
  vec2 slope = (rise.yw - rise.xz) * 0.5;
  vec4 bend = rise + vec4(slope.x, -slope.x, slope.y, -slope.y);
  return Saturate(1.25 - min(abs(rise), abs(bend)) / (depth * 0.011));
}

// 1 up to the start of the falloff and 0 beyond its range.
float Falloff(float away, float radius) {
  float start = radius * (1.0 - View.EffectFalloffRange);
  return Saturate((start - away) / (kFalloffRange * radius) + 1.0);
}

const vec3 kNormalSteps = vec3(2047.0, 2047.0, 1023.0);

uint PackNormal(vec3 normal) {
  uvec3 bits = uvec3(Saturate(normal * 0.5 + 0.5) * kNormalSteps + 0.5);
  return bits.x | bits.y << 11 | bits.z << 22;
}

vec3 UnpackNormal(uint bits) {
  vec3 normal = vec3(bits & 2047u, bits >> 11 & 2047u, bits >> 22) / kNormalSteps * 2.0 - 1.0;
  float size = length(normal);
  return size > 1e-4 ? normal / size : vec3(0.0, 0.0, -1.0);
}

vec3 NormalAt(usampler2D normals, ivec2 pixel) {
  return UnpackNormal(texelFetch(normals, pixel, 0).x);
}

float FastSqrt(float x) { return intBitsToFloat(0x1fbd1df5 + (floatBitsToInt(x) >> 1)); }

float FastAcos(float x) {
  float size = min(abs(x), 1.0);
  float angle = (-0.156583 * size + kHalfPi) * FastSqrt(1.0 - size);
  return x >= 0.0 ? angle : kPi - angle;
}

// The pixel's place on a Hilbert curve through its tile of 64 x 64.
uint HilbertIndex(uvec2 pixel) {
  uvec2 p = pixel & 63u;
  uint index = 0u;
  for (uint level = 32u; level > 0u; level >>= 1) {
    uvec2 quadrant = min(p & level, 1u);
    index += level * level * (3u * quadrant.x ^ quadrant.y);
    if (quadrant.y == 0u) p = (quadrant.x == 1u ? 63u - p : p).yx;
  }
  return index;
}

// The R2 sequence along that curve, for the angle of slices and the place of steps.
vec2 Noise(ivec2 pixel, uint start) {
  uint index = HilbertIndex(uvec2(pixel)) + start + 288u * (uint(View.NoiseIndex) % 64u);
  return fract(0.5 + float(index) * vec2(0.75487766624669276005, 0.5698402909980532659114));
}

// A plane through the view ray. Angles in it count from the way to the eye, towards `direction`.
struct Slice {
  vec2 direction;  // On the screen.
  // Of the surface's normal as it is projected into the plane.
  float normal_length, normal_angle, normal_cos;
};

Slice MakeSlice(float angle, vec3 to_eye, vec3 normal) {
  vec3 along = vec3(cos(angle), sin(angle), 0.0);
  vec3 sideways = along - dot(along, to_eye) * to_eye;
  vec3 axis = normalize(cross(sideways, to_eye));
  vec3 projected = normal - axis * dot(normal, axis);
  float size = length(projected);
  float cosine = Saturate(dot(projected, to_eye) / max(size, 1e-4));
  float side = dot(sideways, projected) >= 0.0 ? 1.0 : -1.0;
  return Slice(vec2(along.x, -along.y), size, side * FastAcos(cosine), cosine);
}

// The light that the surface gets from the angles between 0 and `t`, on either side: the integral
// of cos(t - normal) |sin t|.
float Arc(Slice slice, float t) {
  float n = slice.normal_angle;
  return (slice.normal_cos + 2.0 * t * sin(n) - cos(2.0 * t - n)) / 4.0;
}

// The level of the view depth for a sample this many pixels away.
float DepthLevel(float pixels) { return max(log2(pixels) - View.DepthMIPSamplingOffset, 0.0); }

// The four texels around a position are numbered 0 to 3.
ivec2 Corner(int i) { return ivec2(i & 1, i >> 1); }

float BilinearWeight(vec2 position, int corner) {
  vec2 t = fract(position);
  vec2 weights = mix(1.0 - t, t, vec2(Corner(corner)));
  return weights.x * weights.y;
}

// One of the four working pixels from which a picture pixel is enlarged, and its weight, which
// favours those at the picture pixel's own depth.
float UpsampleTap(sampler2D view_depth, ivec2 pixel, float depth, int corner, out ivec2 tap) {
  tap = ClampToWorkingArea(pixel / 2 + Corner(corner));
  float difference = abs(texelFetch(view_depth, tap, 0).x - depth) / max(depth, 1e-6);
  return (BilinearWeight(vec2(pixel) * 0.5, corner) + 0.001) / (0.001 + 50.0 * difference);
}

// `range` holds the length and the start of the viewport's depth range.
vec4 ClipPosition(ivec2 picture_pixel, float stored, vec2 range) {
  vec2 uv = (vec2(picture_pixel) + 0.5) / vec2(SourceRect.zw);
  return vec4(2.0 * uv.x - 1.0, 1.0 - 2.0 * uv.y, (stored - range.y) / range.x, 1.0);
}

// The way back: the picture pixel and the stored depth.
vec3 PicturePosition(vec4 clip, vec2 range) {
  vec3 ndc = clip.xyz / clip.w;
  return vec3((ndc.xy * vec2(0.5, -0.5) + 0.5) * vec2(SourceRect.zw) - 0.5,
              ndc.z * range.x + range.y);
}
