// Lists the tufts of the level's map that can be seen in this frame. A thread for each.
#include "placement.glsl"

layout(local_size_x = 64) in;

layout(std430, binding = 10) readonly buffer GrassAll { vec4 map_tufts[]; };
// The colour, and whether it is known.
layout(std430, binding = 11) buffer GrassAllState { vec4 colours[]; };
layout(std430, binding = 12) readonly buffer GrassAllCountIn { uint count; };

const float kBandEnds[5] = {20.0, 45.0, 90.0, 180.0, 360.0};

int Band(float dist) {
  int band = 0;
  while (band < 5 && dist >= kBandEnds[band]) ++band;
  return band;
}

// A tuft of a pixel or two would only shimmer.
float Fade(float size, float w, float dist) {
  float pixels = w > kNearestW ? size * k_all2.w / w : 1e6;
  return smoothstep(k_all2.y, k_all2.z, pixels) * (1.0 - smoothstep(0.85 * k_camera.w, k_camera.w, dist));
}

vec3 FollowGround(vec4 state, vec3 root, float seed, int band) {
  bool known = state.a > 0.5;
  vec4 clip = Clip(root);
  ivec2 pixel;
  if (!RootPixel(clip, pixel) || !IsGroundSeen(pixel, clip.w)) return known ? state.rgb : Average(band, 6);
  vec3 ground = GroundAround(pixel, clip.w);
  AddToAverage(band, ground, seed);
  return known ? mix(state.rgb, ground, Ease()) : ground;
}

void main() {
  AnswerProbe();
  uint index = gl_GlobalInvocationID.x;
  if (index >= min(count, uint(k_all2.x))) return;
  vec2 place = map_tufts[index].xy;
  float size = map_tufts[index].z, kind_and_seed = map_tufts[index].w;
  float dist = distance(place, k_camera.xz);
  if (dist > k_camera.w) return;
  vec3 root = vec3(place.x, Height(place), place.y);
  vec4 middle = ClipOfMiddle(root, size);
  if (IsUnderWater(root.y) || !MayBeOnScreen(middle, size, int(kind_and_seed))) return;
  float fade = Fade(size, middle.w, dist);
  if (fade < kFaintest || IsTooSteep(place)) return;

  vec3 colour = FollowGround(colours[index], root, fract(kind_and_seed), Band(dist));
  colours[index] = vec4(colour, 1);
  bool grew;
  if (CountsPops() && NoteOpacity(index, index + 1u, true, fade, false, grew)) {
    atomicAdd(stats.pops_by_fade, 1u);
  }
  Emit(Tuft(root, size, colour, kind_and_seed, fade));
}
