// What follows from a cell of the first ring alone, so that every pass finds the same plant there.
#include "constants.glsl"

layout(binding = 1) uniform sampler2D g_map;

const float kSizeFactors[12] = {1.0, 1.0, 1.1, 1.4, 1.5, 1.8, 1.6, 2.2, 1.5, 1.3, 1.5, 1.3};
// Running totals for the kinds from 2 on; 0 and 1 are the game's two grasses.
const float kPlantShares[10] = {0.13, 0.30, 0.43, 0.46, 0.51, 0.65, 0.78, 0.91, 0.96, 1.0};

uint Hash(uint x) {
  x = (x ^ x >> 16) * 0x7feb352du;
  x = (x ^ x >> 15) * 0x846ca68bu;
  return x ^ x >> 16;
}

uint HashCell(ivec2 cell, uint factor_x, uint factor_y, uint salt) {
  return Hash(uint(cell.x) * factor_x ^ uint(cell.y) * factor_y ^ salt);
}

float Rand(inout uint state) {
  state = Hash(state);
  return float(state & 0xFFFFFFu) / 16777216.0;
}

// But for the place, random values from 0 to 1.
struct Seedling {
  float density;
  vec2 place;
  float size, rarity, seed, choice, own_kind, share;
};

Seedling Sow(ivec2 cell) {
  uint state = HashCell(cell, 73856093u, 19349663u, 0u);
  Seedling s;
  s.density = Rand(state);
  s.place.x = Rand(state);
  s.place.y = Rand(state);
  s.place = (vec2(cell) + s.place) * k_level[0].x;
  s.size = Rand(state);
  s.rarity = Rand(state);
  s.seed = Rand(state);
  s.choice = Rand(state);
  s.own_kind = Rand(state);
  s.share = Rand(state);
  return s;
}

// Metres to ground that is not grass.
float MapDistance(vec2 place) {
  vec2 uv = (place - k_map.yz) / (k_map.w * k_map2.xy);
  if (uv != clamp(uv, 0.0, 1.0)) return 0.0;
  return textureLod(g_map, uv, 0.0).r * (255.0 / 16.0);
}

bool IsWithinEdge(float map_distance) { return map_distance < k_map2.z; }

// Tufts thin out and shrink towards the edge.
float EdgeTaper(float map_distance) {
  return smoothstep(k_map2.z, k_map2.z + max(k_map2.w, 0.01), map_distance);
}

bool Sprouts(Seedling s, float taper) { return s.density <= k_params.x * taper; }

// The plants that are no grass stand in patches of 7 m, mostly of one kind.
int PictureKind(Seedling s) {
  uint patch_hash = HashCell(ivec2(floor(s.place / 7.0)), 1640531513u, 2246822519u, 0u);
  float patch_share = float(patch_hash >> 16 & 0xFFu) / 256.0;
  if (s.rarity >= 0.08 + 0.3 * patch_share) return s.choice < 0.5 ? 0 : 1;
  float pick = s.choice < 0.7 ? float(patch_hash & 0xFFFFu) / 65536.0 : s.own_kind;
  int plant = 0;
  while (plant < 9 && pick >= kPlantShares[plant]) ++plant;
  return plant + 2;
}

int KindOf(Seedling s) {
  if (!HasPictures()) return s.rarity < 0.05 ? 2 : s.rarity < 0.15 ? 1 : 0;
  int kind = PictureKind(s);
  return kind < int(k_lod.w) ? kind : 0;
}

float SizeOf(Seedling s, int kind, float taper) {
  float factor = HasPictures() ? kSizeFactors[kind] : kind == 1 ? 1.7 : 1.0;
  return (0.6 + 0.6 * s.size) * k_params.y * factor * mix(0.7, 1.0, taper);
}

float KindAndSeed(Seedling s, int kind) { return float(kind) + s.seed * 0.999; }
