// Places tufts in rings of cells around the camera. A thread for each cell of each ring.
//
// Of the four cells inside one of the next ring, one is kept there, so that a tuft is the same plant
// in every ring that draws it.
#include "placement.glsl"
#include "sowing.glsl"

layout(local_size_x = 64) in;

struct CellState {
  vec2 cell;
  float score;  // How green its ground has looked.
  float generation;
  vec3 colour;
  float presence;
};
layout(std430, binding = 10) buffer GrassState { CellState states[]; };
layout(binding = 11) uniform sampler2D g_water;

// What the scene shows at a root.
struct Ground {
  bool in_view, seen, wet;
  vec3 colour;
};

// Of a ring's radius: where the next ring begins to keep states, and where it takes over.
const float kStateBegins = 0.65;
const float kHandOver = 0.85;

bool IsMapped() { return k_map.x > 0.5; }
bool IsSteady() { return k_lod.z > 0.5; }
bool ShowsEveryCell() { return DebugMode() == 3 || DebugMode() == 4; }
bool IsLast(int ring) { return ring == int(k_lod.x) - 1; }

ivec2 Child(ivec2 cell, int ring) {
  uint hash = HashCell(cell, 2654435761u, 40503u, uint(ring) * 9737333u);
  return 2 * cell + ivec2(hash & 1u, hash >> 1 & 1u);
}

ivec2 Representative(ivec2 cell, int ring) {
  for (; ring > 0; --ring) cell = Child(cell, ring);
  return cell;
}

bool Kept(ivec2 cell, int ring) { return Child(cell >> 1, ring + 1) == cell; }

// `%` is undefined for negative numbers.
int Wrap(int value, int size) { return value >= 0 ? value % size : size - 1 - ~value % size; }

// A cell keeps its slot while the grid moves with the camera.
int Slot(ivec2 cell, int ring) {
  int across = int(k_grid.y);
  return (ring * across + Wrap(cell.y, across)) * across + Wrap(cell.x, across);
}

// Leaves `state` alone unless that cell's is known.
bool TakeState(ivec2 cell, int ring, inout CellState state) {
  CellState stored = states[Slot(cell, ring)];
  if (stored.generation != k_lod.y || stored.cell != vec2(cell)) return false;
  state = stored;
  return true;
}

// The nearer ring decides; a tuft that is new to a ring brings along what the further one knew.
bool FindState(ivec2 cell, int ring, float dist, inout CellState state) {
  bool known = TakeState(cell, ring, state);
  if (k_fix.x < 0.5) return known;
  if (ring > 0 && dist < k_level[ring - 1].w) return TakeState(Child(cell, ring), ring - 1, state) || known;
  return known || (!IsLast(ring) && Kept(cell, ring) && TakeState(cell >> 1, ring + 1, state));
}

bool Green(vec3 colour) {
  float high = max(colour.r, max(colour.g, colour.b));
  float range = high - min(colour.r, min(colour.g, colour.b));
  float saturation = high > 0.0 ? range / high : 0.0;
  float sixths = range <= 0.0      ? 0.0
                 : high == colour.r ? mod((colour.g - colour.b) / range, 6.0)
                 : high == colour.g ? (colour.b - colour.r) / range + 2.0
                                    : (colour.r - colour.g) / range + 4.0;
  return saturation >= k_params.w && 60.0 * sixths >= k_decode.z && 60.0 * sixths <= 170.0;
}

bool IsWithin(vec4 clip, vec2 limit) {
  return clip.w > kNearestW && all(lessThanEqual(abs(clip.xy), limit * clip.w));
}

vec3 GroundColour(ivec2 pixel, float root_w) {
  if (IsMapped()) return GroundAround(pixel, root_w);
  if (!IsSteady()) return SceneColour(pixel);
  return 0.2 * (SceneColour(pixel) + SceneColour(pixel + ivec2(2, 0)) + SceneColour(pixel - ivec2(2, 0)) +
                SceneColour(pixel + ivec2(0, 2)) + SceneColour(pixel - ivec2(0, 2)));
}

Ground LookAtGround(vec4 clip) {
  Ground ground = Ground(IsWithin(clip, vec2(1.25, 1.8)), false, false, vec3(0));
  ivec2 pixel;
  if (!RootPixel(clip, pixel) || !(ShowsEveryCell() || IsGroundSeen(pixel, clip.w))) return ground;
  ground.seen = true;
  ground.colour = GroundColour(pixel, clip.w);
  ground.wet = k_water.x > 0.5 && !ShowsEveryCell() &&
               texelFetch(g_water, min(InScene(pixel) / 2, ivec2(k_water.yz) - 1), 0).r > 0.5;
  return ground;
}

// On the map a tuft always grows, and only takes its ground's colour.
void GrowOnMap(inout CellState state, bool known, Ground ground, int ring, float seed, float map_distance) {
  if (ground.seen) {
    state.colour = mix(state.colour, ground.colour, Ease());
    AddToAverage(ring, ground.colour, seed);
  } else if (!known) {
    state.colour = Average(ring, int(k_lod.x));
  }
  if (DebugMode() == 6) {
    state.colour = map_distance <= 0.0          ? vec3(1, 0.05, 0.05)
                   : IsWithinEdge(map_distance) ? vec3(1, 0.75, 0)
                                                : vec3(0.1, 1, 0.2);
  }
  state.score = state.presence = 1.0;
}

void GrowByColour(inout CellState state, bool known, Ground ground) {
  if (ground.seen) {
    float green = float(DebugMode() >= 2 || Green(ground.colour));
    // A root that is seen for the first time starts low, so that its tuft fades in.
    state.score = IsSteady() ? mix(known ? state.score : 0.25, green, Ease()) : green;
    state.colour = IsSteady() ? mix(state.colour, ground.colour, 0.15) : ground.colour;
  }
  if (ground.wet) {
    state.score = state.presence = 0.0;
    atomicAdd(stats.under_water, 1u);
  } else if (IsSteady()) {
    float most = k_steps.z / k_steps.y;
    state.presence += clamp(smoothstep(0.35, 0.65, state.score) - state.presence, -most, most);
  } else {
    state.presence = float(ground.seen && state.score > 0.5);
  }
}

// From here on tufts thin out with the square of the distance.
float FullDensityRadius() { return 0.425 * k_level[0].w; }

// Far tufts grow, so that the ground stays covered; tall kinds lose their extra size as they do.
float DistanceGrowth(float dist, int kind) {
  float growth = clamp(pow(max(dist / FullDensityRadius(), 1.0), 0.9), 1.0, 8.0);
  float factor = HasPictures() ? kSizeFactors[kind] : 1.0;
  return growth * mix(1.0, min(1.2 / factor, 1.0), clamp((growth - 1.0) / 4.0, 0.0, 1.0));
}

// The share of this ring's tufts that shows at that distance.
float Share(ivec2 cell, int ring, float dist) {
  float ratio = FullDensityRadius() / max(dist, 0.01);
  float wanted = min(1.0, ratio * ratio) * float(1 << 2 * ring);
  float radius = k_level[ring].w;
  if (IsLast(ring)) return min(wanted, 1.0) * (1.0 - smoothstep(0.8 * radius, radius, dist));
  return Kept(cell, ring) ? 1.0 : clamp((wanted - 0.25) / 0.75, 0.0, 1.0);
}

// Each tuft comes and goes whole, at a share of its own.
float FadeAt(float share, Seedling seedling) {
  float band = k_fix.y;
  float threshold = mix(band, 1.0 - band, seedling.share);
  return smoothstep(threshold - band, threshold + band, share);
}

bool IsOnScreen(vec3 root, float size, int kind, Ground ground) {
  if (ShowsEveryCell()) return true;
  if (k_fix.z > 0.5) return MayBeOnScreen(ClipOfMiddle(root, size), size, kind);
  return ground.in_view || IsWithin(Clip(root + vec3(0, size, 0)), vec2(1.5, 1.3));
}

// A sum of the two coordinates' products, as HashCell forms it, is the same for (x, z) and (-x, -z)
// whenever both have the same lowest set bit: a third of all cells would share their record and
// key with their mirror image, and each would be compared with the other's opacity. Hashing one
// coordinate before the other is added tells them apart.
uint PopHash(ivec2 cell, uint factor_x, uint factor_y, uint salt) {
  return Hash(Hash(uint(cell.x) * factor_x ^ salt) ^ uint(cell.y) * factor_y);
}

void CountPop(ivec2 fine, bool on_screen, float opacity, bool grows, bool known) {
  uint record = PopHash(fine, 2246822519u, 3266489917u, 0u) % kPopRecords;
  uint key = PopHash(fine, 83492791u, 2654435761u, 0x9E3779B9u) | 1u;
  bool grew;
  if (!NoteOpacity(record, key, on_screen, opacity, grows, grew)) return;
  if (grows && !grew && !known) {
    atomicAdd(stats.pops_by_root, 1u);
  } else if (grows != grew) {
    atomicAdd(stats.pops_by_decision, 1u);
  } else {
    atomicAdd(stats.pops_by_fade, 1u);
  }
}

void Place(ivec2 cell, int ring) {
  ivec2 fine = Representative(cell, ring);
  Seedling seedling = Sow(fine);
  float dist = distance(seedling.place, k_camera.xz);
  float radius = k_level[ring].w, inner_radius = ring > 0 ? k_level[ring - 1].w : 0.0;
  if (dist > radius || dist < kStateBegins * inner_radius) return;

  float map_distance = IsMapped() ? MapDistance(seedling.place) : 0.0;
  bool keeps_edge = IsMapped() && DebugMode() != 6;
  float taper = keeps_edge ? EdgeTaper(map_distance) : 1.0;
  if ((keeps_edge && IsWithinEdge(map_distance)) || !Sprouts(seedling, taper)) return;
  vec3 root = vec3(seedling.place.x, Height(seedling.place), seedling.place.y);
  if (IsUnderWater(root.y) || (!ShowsEveryCell() && IsTooSteep(seedling.place))) return;

  vec4 clip = Clip(root);
  Ground ground = LookAtGround(clip);
  CellState state = CellState(vec2(0), 0.0, 0.0, ground.colour, 0.0);
  bool known = FindState(cell, ring, dist, state);
  bool was_present = state.presence > 0.5;
  if (IsMapped()) {
    GrowOnMap(state, known, ground, ring, seedling.seed, map_distance);
  } else {
    GrowByColour(state, known, ground);
  }
  if (ground.seen || known || IsMapped()) {
    states[Slot(cell, ring)] = CellState(vec2(cell), state.score, k_lod.y, state.colour, state.presence);
  }

  if (dist < kHandOver * inner_radius || (!IsLast(ring) && dist >= kHandOver * radius)) return;
  if (known && was_present != (state.presence > 0.5)) atomicAdd(stats.came_or_went, 1u);
  int kind = KindOf(seedling);
  float size = SizeOf(seedling, kind, taper) * DistanceGrowth(dist, kind);
  float fade = FadeAt(Share(cell, ring, dist), seedling) * state.presence;
  bool grows = state.presence > 0.004;
  bool on_screen = IsOnScreen(root, size, kind, ground);
  bool shown = fade >= kFaintest && on_screen;
  if (CountsPops()) CountPop(fine, on_screen && clip.w > kNearestW, shown ? fade : 0.0, grows, known);
  if (shown) Emit(Tuft(root, size, state.colour, KindAndSeed(seedling, kind), fade));
}

void main() {
  AnswerProbe();
  int thread = int(gl_GlobalInvocationID.x), across = int(k_grid.y);
  int ring = thread / (across * across);
  bool waits_for_map = k_map.x < -0.5;
  if (ring >= int(k_lod.x) || waits_for_map) return;
  Place(ivec2(thread % across, thread / across % across) + ivec2(k_level[ring].yz), ring);
}
