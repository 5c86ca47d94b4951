// The blitter's pixel stages. It puts the version and the name of one section before this text.

layout(set = 0, binding = 1, std140) uniform BlitConstants {
  ivec4 source_origin;  // The source rectangle: x, y, width, height.
  ivec4 target_origin;
  ivec4 options;  // Red-blue swap, samples, sample, swizzle.
  vec4 scale;     // Colour factor, 7e3 range, tile scale, 16-bit fixed-point range.
  ivec4 gamma;    // x: the ramp is piecewise linear.
  ivec4 depth;    // x: packed depth is 20e4.
  vec4 fill;
};

#if defined(COLOR_MSAA) || defined(DEPTH_MSAA)
layout(set = 0, binding = 0) uniform sampler2DMS source;
ivec2 SourceSize() { return textureSize(source); }
#else
layout(set = 0, binding = 0) uniform sampler2D source;
ivec2 SourceSize() { return textureSize(source, 0); }
#endif

layout(location = 0) in vec2 uv;
#if !defined(DEPTH_TO_DEPTH) && !defined(PACKED_TO_DEPTH) && !defined(FILL_DEPTH)
layout(location = 0) out vec4 out_color;
#endif

const float kUnorm24Max = 16777215.0;

ivec2 InSource(ivec2 texel) { return clamp(texel, ivec2(0), SourceSize() - 1); }
ivec2 Fetched() { return InSource(ivec2(gl_FragCoord.xy) - target_origin.xy + source_origin.xy); }
vec2 Stretched() { return vec2(source_origin.xy) + uv * vec2(source_origin.zw); }
vec4 Nearest(vec2 position) { return texelFetch(source, InSource(ivec2(position)), 0); }

// Host targets are half floats, which hold more than these guest formats do.
vec4 GuestRange(vec4 c) {
  if (scale.w != 0.0) return clamp(mix(c, vec4(0.0), isnan(c)), -32.0, 32.0);
  if (scale.y == 0.0) return c;
  return vec4(clamp(c.rgb, 0.0, 31.875), round(clamp(c.a, 0.0, 1.0) * 3.0) / 3.0);
}

vec4 SwapRedBlue(vec4 c) { return options.x != 0 ? c.bgra : c; }

float Pick(vec4 c, int code) { return (code & 4) != 0 ? float(code & 1) : c[code & 3]; }

vec4 Swizzle(vec4 c) {
  int codes = options.w;
  return vec4(Pick(c, codes), Pick(c, codes >> 3), Pick(c, codes >> 6), Pick(c, codes >> 9));
}

#if defined(COLOR)
void main() { out_color = SwapRedBlue(GuestRange(texelFetch(source, Fetched(), 0))) * scale.x; }

#elif defined(COLOR_MSAA)
void main() {
  bool all_samples = options.z < 0;
  int first = all_samples ? 0 : options.z;
  int count = all_samples ? options.y : 1;
  vec4 sum = vec4(0.0);
  for (int i = 0; i < count; ++i) sum += GuestRange(texelFetch(source, Fetched(), first + i));
  out_color = SwapRedBlue(sum / float(count)) * scale.x;
}

#elif defined(DEPTH)
void main() { out_color = texelFetch(source, Fetched(), 0).rrrr; }

#elif defined(DEPTH_MSAA)
void main() { out_color = texelFetch(source, Fetched(), max(options.z, 0)).rrrr; }

#elif defined(SCALED)
void main() {
  vec4 c = textureLod(source, Stretched() / vec2(SourceSize()), 0.0);
  out_color = Swizzle(GuestRange(SwapRedBlue(c))) * scale.x;
}

#elif defined(GAMMA)
layout(set = 0, binding = 2) uniform usampler2D ramp;

float ThroughRamp(float value, int channel) {
  value = clamp(value, 0.0, 1.0);
  if (gamma.x == 0) {
    uint entry = texelFetch(ramp, ivec2(round(value * 255.0), 0), 0).r;
    return float(bitfieldExtract(entry, 20 - 10 * channel, 10)) / 1023.0;
  }
  int n = int(round(value * 1023.0));
  uint segment = texelFetch(ramp, ivec2(n >> 3, 1 + channel), 0).r;
  float level = float(segment & 0xFFFFu) + float(n & 7) * float(segment >> 16u) * 0.125;
  return min(level * (1.0 / 65472.0), 1.0);
}

void main() {
  vec4 c = Swizzle(texelFetch(source, Fetched(), 0));
  out_color = vec4(ThroughRamp(c.r, 0), ThroughRamp(c.g, 1), ThroughRamp(c.b, 2), 1.0);
}

#elif defined(DEPTH_SCALED)
void main() { out_color = Nearest(Stretched()).rrrr; }

#elif defined(DEPTH_TO_DEPTH)
void main() { gl_FragDepth = clamp(Nearest(Stretched()).r, 0.0, 1.0); }

#elif defined(DEPTH_STENCIL_PACKED)
layout(set = 0, binding = 2) uniform usampler2D stencil;

// Rounds to the nearest even code.
uint Float32To20e4(float value) {
  if (!(value > 0.0)) return 0u;
  uint bits = floatBitsToUint(value);
  if (bits >= 0x3FFFFFF8u) return 0xFFFFFFu;
  if (bits < 0x38800000u) {
    bits = (0x800000u | (bits & 0x7FFFFFu)) >> min(113u - (bits >> 23u), 24u);
  } else {
    bits += 0xC8000000u;
  }
  return ((bits + 3u + ((bits >> 3u) & 1u)) >> 3u) & 0xFFFFFFu;
}

void main() {
  float d = texelFetch(source, Fetched(), 0).r;
  uint code = depth.x != 0 ? Float32To20e4(d) : uint(round(clamp(d, 0.0, 1.0) * kUnorm24Max));
  out_color = unpackUnorm4x8((code << 8u) | (texelFetch(stencil, Fetched(), 0).r & 0xFFu));
}

#elif defined(PACKED_TO_DEPTH)
#include "qor/graphics/texture/shaders/texel_conversions.glsl"

const float kTileWidth = 80.0;

// The guest stores the two halves of a depth tile in the opposite order to those of a colour tile.
float SwapTileHalves(float guest_x) {
  float tile = floor(guest_x / kTileWidth) * kTileWidth;
  return tile + mod(guest_x - tile + kTileWidth / 2.0, kTileWidth);
}

void main() {
  vec2 p = Stretched();
  p.x = SwapTileHalves(p.x / scale.z) * scale.z;
  uint word = packUnorm4x8(Nearest(p));
  float d = depth.x != 0 ? uintBitsToFloat(Depth20e4ToFloat(uvec4(word)).x)
                         : float(word >> 8u) / kUnorm24Max;
  gl_FragDepth = min(d, 1.0);
}

#elif defined(FILL_COLOR)
void main() { out_color = fill; }

#elif defined(FILL_DEPTH)
void main() { gl_FragDepth = clamp(fill.x, 0.0, 1.0); }
#endif
