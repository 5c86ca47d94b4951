// Finds the horizon to both sides in GTAO_SLICES slices of GTAO_STEPS steps, and sums the light
// that comes in between the two.

layout(local_size_x = kGroupSize, local_size_y = kGroupSize) in;
layout(binding = 1) uniform sampler2D g_srcWorkingDepth;
layout(binding = 2) uniform usampler2D g_srcNormalmap;
layout(binding = 3, r32ui) uniform writeonly uimage2D g_outWorkingAOTerm;
layout(binding = 4, r32f) uniform writeonly image2D g_outWorkingEdges;

struct Surface {
  ivec2 pixel;
  vec3 position, to_eye;
  float radius, screen_radius;
};

// The cosine of the horizon that one sample raises; a distant one sinks to the lowest.
float HorizonCos(Surface surface, vec2 offset, float level, float lowest) {
  vec2 pixel = vec2(surface.pixel) + offset;
  float depth = textureLod(g_srcWorkingDepth, WorkingUv(pixel), level).x;
  vec3 way = ViewPosition(pixel, depth) - surface.position;
  float away = length(way);
  return mix(lowest, dot(way, surface.to_eye) / away, Falloff(away, surface.radius));
}

float SliceVisibility(Surface surface, Slice slice, int index, float noise) {
  // Along the slice's direction and against it; the lowest lie in the surface.
  vec2 lowest = cos(slice.normal_angle + vec2(kHalfPi, -kHalfPi));
  vec2 horizons = lowest;
  for (int i = 0; i < GTAO_STEPS; ++i) {
    float t = (i + fract(noise + (index + i * GTAO_STEPS) * kGoldenRatio)) / GTAO_STEPS;
    float pixels = t * t * surface.screen_radius + kNearestSample;
    vec2 offset = round(slice.direction * pixels);
    float level = min(DepthLevel(length(offset)), 5.0);
    horizons = max(horizons, vec2(HorizonCos(surface, offset, level, lowest.x),
                                  HorizonCos(surface, -offset, level, lowest.y)));
  }
  // Lengthening the normal a little keeps steep slopes from darkening.
  return mix(slice.normal_length, 1.0, 0.05) *
         (Arc(slice, FastAcos(horizons.x)) + Arc(slice, -FastAcos(horizons.y)));
}

void main() {
  Surface surface;
  surface.pixel = ivec2(gl_GlobalInvocationID.xy);
  vec4 sides;
  float depth = GatherCross(g_srcWorkingDepth, surface.pixel, sides);
  imageStore(g_outWorkingEdges, surface.pixel, vec4(PackEdges(Edges(depth, sides))));

  surface.position = ViewPosition(surface.pixel, depth * kDepthBias);
  surface.to_eye = normalize(-surface.position);
  surface.radius = View.EffectRadius * kRadiusMultiplier;
  surface.screen_radius = surface.radius / PixelSize(surface.position.z);
  vec3 normal = NormalAt(g_srcNormalmap, surface.pixel);
  vec2 noise = Noise(surface.pixel, 0u);

  // A radius of a few pixels cannot tell much.
  float visibility = Saturate((10.0 - surface.screen_radius) / 100.0) * 0.5;
  for (int i = 0; i < GTAO_SLICES; ++i) {
    Slice slice = MakeSlice((i + noise.x) / GTAO_SLICES * kPi, surface.to_eye, normal);
    visibility += SliceVisibility(surface, slice, i, noise.y);
  }
  visibility = max(pow(max(visibility / GTAO_SLICES, 1e-6), View.FinalValuePower), 0.03);
  imageStore(g_outWorkingAOTerm, surface.pixel, PackTerm(Saturate(visibility / kTermScale)));
}
