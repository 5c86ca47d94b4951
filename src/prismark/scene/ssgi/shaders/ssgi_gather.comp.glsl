// Gathers light along slices. Each slice's half circle is cut into 32 sectors of equal light; a
// sample covers those between its front and its back, and lights those that no nearer one has.

layout(local_size_x = kGroupSize, local_size_y = kGroupSize) in;
layout(binding = 1) uniform sampler2D g_srcViewDepth;
layout(binding = 2) uniform usampler2D g_srcNormalmap;
layout(binding = 3) uniform sampler2D g_srcRawDepth;
layout(binding = 4) uniform sampler2D g_srcRadiance;
layout(binding = 5, rgba16f) uniform writeonly image2D g_outGi;

const float kSectors = 32.0;
// Keeps the pattern apart from the ambient occlusion's.
const uint kNoiseStart = 17u;

struct Surface {
  ivec2 pixel;
  vec3 position, to_eye, normal;
  float screen_radius;
  float nearest;  // Samples nearer than this are the surface itself.
};

struct Sectors {
  Slice slice;
  float low, total;  // The light's measure at the first sector, and over all.
  uint covered;
};

float Measure(Slice slice, float angle) { return sign(angle) * Arc(slice, angle); }

Sectors MakeSectors(Slice slice) {
  float low = Measure(slice, slice.normal_angle - kHalfPi);
  return Sectors(slice, low, max(Measure(slice, slice.normal_angle + kHalfPi) - low, 1e-4), 0u);
}

// The sectors that lie before an angle.
uint SectorsBefore(Sectors sectors, float angle) {
  float n = sectors.slice.normal_angle;
  float measure = Measure(sectors.slice, clamp(angle, n - kHalfPi, n + kHalfPi));
  uint count = uint(round(Saturate((measure - sectors.low) / sectors.total) * kSectors));
  // A shift by 32 is undefined.
  return count >= 32u ? ~0u : (1u << count) - 1u;
}

// Covers what a sample at the end of `way` hides, and gives the share of sectors that were open.
float Cover(inout Sectors sectors, Surface surface, vec3 way, float side) {
  float front = FastAcos(dot(normalize(way), surface.to_eye));
  float back = FastAcos(dot(normalize(way - surface.to_eye * Params.w), surface.to_eye));
  uint hidden = SectorsBefore(sectors, side * front) ^ SectorsBefore(sectors, side * back);
  uint fresh = hidden & ~sectors.covered;
  sectors.covered |= hidden;
  return bitCount(fresh) / kSectors;
}

// What a sample sends to the surface, averaged over about the space between samples.
vec3 LightFrom(Surface surface, ivec2 offset, vec3 way) {
  ivec2 pixel = surface.pixel + offset;
  float away = length(way);
  float sends = -dot(NormalAt(g_srcNormalmap, pixel), way) / away;
  float receives = dot(surface.normal, way) / away;
  float weight = Saturate(2.0 * sends) * Saturate(2.0 * receives) *
                 Saturate((Params.z - away) / (0.3 * Params.z));
  if (weight <= 0.0) return vec3(0.0);
  float spacing = 2.0 * sqrt(length(vec2(offset)) * surface.screen_radius) / GatherParams.y;
  float level = min(log2(max(spacing / 2.0, 1.0)), ModeParams.z - 1.0);
  return textureLod(g_srcRadiance, WorkingUv(pixel), level).rgb * weight;
}

// Walks outwards to one side, 1 or -1.
vec3 GatherSide(inout Sectors sectors, Surface surface, float side, float noise, float sequence) {
  vec3 light = vec3(0.0);
  for (int i = 0; i < int(GatherParams.y); ++i) {
    float t = (i + fract(noise + (sequence + i * GatherParams.x) * kGoldenRatio)) / GatherParams.y;
    float pixels = t * t * surface.screen_radius + kNearestSample;
    ivec2 offset = ivec2(round(sectors.slice.direction * pixels) * side);
    ivec2 pixel = surface.pixel + offset;
    if (!InWorkingArea(pixel)) break;

    float level = min(DepthLevel(length(vec2(offset))), 4.0);
    float depth = textureLod(g_srcViewDepth, WorkingUv(pixel), level).x;
    vec3 way = ViewPosition(pixel, depth) - surface.position;
    float away = length(way);
    if (away > Params.z || away < surface.nearest) continue;
    float share = Cover(sectors, surface, way, side);
    if (share > 0.0) light += share * LightFrom(surface, offset, way);
  }
  return light;
}

vec4 GatherSlices(Surface surface) {
  vec2 noise = Noise(surface.pixel, kNoiseStart);
  vec4 sum = vec4(0.0);  // The light and the covered share.
  float weights = 0.0;
  for (int i = 0; i < int(GatherParams.x); ++i) {
    float angle = (i + noise.x) / GatherParams.x * kPi;
    Sectors sectors = MakeSectors(MakeSlice(angle, surface.to_eye, surface.normal));
    vec3 light = GatherSide(sectors, surface, 1.0, noise.y, i);
    light += GatherSide(sectors, surface, -1.0, noise.y, i + 7);
    float weight = sectors.slice.normal_length * sectors.total;
    sum += weight * vec4(light, bitCount(sectors.covered) / kSectors);
    weights += weight;
  }
  vec4 mean = weights > 1e-4 ? sum / weights : vec4(0.0);
  float fade_in = Saturate((surface.screen_radius - 2.0) / 6.0);
  return vec4(mean.rgb * fade_in, 1.0 - Saturate(mean.a) * fade_in);
}

vec4 Gather(ivec2 pixel) {
  if (!InWorkingArea(pixel) || IsSky(texelFetch(g_srcRawDepth, pixel, 0).x)) return kNoLight;
  vec3 position = ViewPosition(pixel, texelFetch(g_srcViewDepth, pixel, 0).x * kDepthBias);
  float pixel_size = PixelSize(position.z);
  float screen_radius = min(Params.z / max(pixel_size, 1e-6), GatherParams.z);
  if (BeyondLimit(position) || screen_radius < 2.0) return kNoLight;
  return GatherSlices(Surface(pixel, position, normalize(-position),
                              NormalAt(g_srcNormalmap, pixel), screen_radius,
                              max(0.15, 2.0 * abs(pixel_size))));
}

void main() {
  ivec2 pixel = ivec2(gl_GlobalInvocationID.xy);
  imageStore(g_outGi, pixel, Gather(pixel));
}
