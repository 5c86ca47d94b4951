// What the ring placement and the map's tufts in view share: the terrain, the scene and the lists.
#include "constants.glsl"

layout(binding = 2) uniform sampler2DArray g_height;
layout(binding = 3) uniform sampler2D g_sceneColor;
layout(binding = 4) uniform sampler2D g_sceneDepth;

layout(std430, binding = 5) writeonly buffer GrassInstancesOut { Tuft tufts[]; };
struct DrawRecord { uint vertices, instances, first_vertex, first_instance; };
layout(std430, binding = 6) buffer GrassArgs { DrawRecord lists[2]; };
layout(std430, binding = 7) buffer GrassStats {
  uint drawn, came_or_went, under_water, pops_by_decision;
  uint probe_id;
  float probe_height;
  uint pops_by_fade, pops_by_root;
} stats;
// The frame in which a tuft was last on screen, its key, nothing, and its opacity and growth.
layout(std430, binding = 8) buffer GrassSeen { uvec4 seen_tufts[]; };
// For each frame parity and each ring or distance band: the sums of red, green and blue, and a count.
layout(std430, binding = 9) buffer GrassAverage { uint ground_sums[2][6][4]; };

const float kNearestW = 0.05;
const float kFaintest = 0.01;
const uint kPopRecords = 1u << 19;

float Texel(ivec2 at) {
  at = clamp(at, ivec2(0), min(ivec2(k_target.z), textureSize(g_height, 0).xy) - 1);
  float value = texelFetch(g_height, ivec3(at, 0), 0).r;
  if (k_decode.x < 0.5) return value;
  if (k_decode.x < 1.5) return float(packHalf2x16(vec2(value, 0)) & 0xFFFFu) / 65535.0;
  return float(int(round(value * 32767.0)) & 0xFFFF) / 65535.0;
}

float Height(vec2 place) {
  vec2 texel = ((place - k_offset.xz) / k_scale.xz * k_uv.xy + k_uv.zw) * k_target.z - 0.5;
  ivec2 at = ivec2(floor(texel));
  vec2 f = fract(texel);
  float upper = mix(Texel(at), Texel(at + ivec2(1, 0)), f.x);
  float lower = mix(Texel(at + ivec2(0, 1)), Texel(at + ivec2(1, 1)), f.x);
  return mix(upper, lower, f.y) * k_scale.y + k_offset.y;
}

bool IsUnderWater(float height) { return height < k_water.w + 0.3; }

bool IsTooSteep(vec2 place) {
  vec2 rise = vec2(Height(place + vec2(1, 0)) - Height(place - vec2(1, 0)),
                   Height(place + vec2(0, 1)) - Height(place - vec2(0, 1)));
  return length(rise) * 0.5 > k_params.z;
}

void AnswerProbe() {
  if (gl_GlobalInvocationID.x != 0u || k_probe.z < 0.5) return;
  stats.probe_id = uint(k_probe.w);
  stats.probe_height = Height(k_probe.xy);
}

// False outside the viewport.
bool RootPixel(vec4 clip, out ivec2 pixel) {
  vec2 uv = clip.xy / clip.w * vec2(0.5, -0.5) + 0.5;
  pixel = ivec2(k_viewport.xy + uv * k_viewport.zw);
  return clip.w > kNearestW && all(greaterThanEqual(uv, vec2(0))) && all(lessThan(uv, vec2(1)));
}

ivec2 InScene(ivec2 pixel) { return clamp(pixel, ivec2(0), ivec2(k_target.xy) - 1); }
vec3 SceneColour(ivec2 pixel) { return texelFetch(g_sceneColor, InScene(pixel), 0).rgb; }

// Nothing clearly nearer than the root covers the pixel.
bool IsGroundSeen(ivec2 pixel, float root_w) {
  float drawn = kNearPlane / max(texelFetch(g_sceneDepth, InScene(pixel), 0).r, 1e-7);
  return drawn >= 0.92 * root_w - 0.25;
}

vec3 GroundAround(ivec2 pixel, float root_w) {
  vec4 sum = vec4(SceneColour(pixel), 1);
  for (int i = 0; i < 9; ++i) {
    ivec2 other = pixel + 3 * ivec2(i % 3 - 1, i / 3 - 1);
    if (other != pixel && IsGroundSeen(other, root_w)) sum += vec4(SceneColour(other), 1);
  }
  return sum.rgb / sum.a;
}

// How far a value that settles moves towards its target in this frame.
float Ease() { return 1.0 - exp(-k_steps.z / k_steps.x); }

// An eighth of the roots is sample enough.
void AddToAverage(int group, vec3 ground, float seed) {
  if (seed >= 0.125) return;
  uvec4 terms = uvec4(clamp(ground, 0.0, 16.0) * 256.0, 1);
  for (int i = 0; i < 4; ++i) atomicAdd(ground_sums[int(k_map3.x)][group][i], terms[i]);
}

// The ground's colour in the last frame, from the nearest group that saw any.
vec3 Average(int group, int groups) {
  int last_frame = 1 - int(k_map3.x);
  for (int i = 1; i < 2 * groups; ++i) {
    int other = group + (i % 2 == 0 ? i / 2 : -(i / 2));
    if (other < 0 || other >= groups) continue;
    uint sums[4] = ground_sums[last_frame][other];
    if (sums[3] != 0u) return vec3(sums[0], sums[1], sums[2]) / (256.0 * float(sums[3]));
  }
  return vec3(0.16, 0.2, 0.09);
}

vec4 ClipOfMiddle(vec3 root, float size) { return Clip(root + vec3(0, 0.5 * size, 0)); }

// Whether any of a ball around the tuft may be on screen.
bool MayBeOnScreen(vec4 middle, float size, int kind) {
  float radius = 0.6 * size * max(1.0, HasPictures() ? PictureAspect(kind) : 1.5);
  return middle.w > -radius &&
         all(lessThanEqual(abs(middle.xy), 1.02 * middle.w + vec2(2.0, 2.6) * radius));
}

bool CountsPops() { return k_pops.x > 0.5; }

// Writes a tuft's record. True when its opacity has jumped since the last frame; `grew` is as it was.
bool NoteOpacity(uint record, uint key, bool on_screen, float opacity, bool grows, out bool grew) {
  uint now = uint(k_pops.y);
  uvec4 before = seen_tufts[record];
  seen_tufts[record] =
      uvec4(on_screen ? now : 0u, key, 0u, uint(round(opacity * 255.0)) | (grows ? 0x100u : 0u));
  grew = (before.w & 0x100u) != 0u;
  return on_screen && before.y == key && before.x == now - 1u &&
         abs(opacity - float(before.w & 0xFFu) / 255.0) > 0.25;
}

void Emit(Tuft tuft) {
  uint capacity = uint(k_lists.x);
  uint list = tuft.fade < 0.999 && k_fix.w > 0.5 ? 1u : 0u;
  uint index = atomicAdd(lists[list].instances, 1u);
  if (index >= capacity) {
    atomicMin(lists[list].instances, capacity);
    return;
  }
  atomicAdd(stats.drawn, 1u);
  tufts[list * capacity + index] = tuft;
}
