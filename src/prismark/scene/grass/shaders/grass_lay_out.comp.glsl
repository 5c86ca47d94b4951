// Lays out every tuft of the level's map, where the rings would put it. A thread for each cell.
#include "sowing.glsl"

layout(local_size_x = 64) in;

// The place, the size, and the kind and seed.
layout(std430, binding = 2) writeonly buffer GrassAllOut { vec4 map_tufts[]; };
layout(std430, binding = 3) writeonly buffer GrassAllState { vec4 colours[]; };
// Counts those too for which there is no room.
layout(std430, binding = 4) buffer GrassAllCount { uint count; };

void main() {
  uint thread = gl_WorkGroupID.y * gl_NumWorkGroups.x * gl_WorkGroupSize.x + gl_GlobalInvocationID.x;
  uvec2 cells = uvec2(k_all.zw);
  if (thread >= cells.x * cells.y) return;
  Seedling seedling = Sow(ivec2(thread % cells.x, thread / cells.x) + ivec2(k_all.xy));
  float map_distance = MapDistance(seedling.place);
  float taper = EdgeTaper(map_distance);
  if (IsWithinEdge(map_distance) || !Sprouts(seedling, taper)) return;

  uint index = atomicAdd(count, 1u);
  if (index >= uint(k_all2.x)) return;
  int kind = KindOf(seedling);
  map_tufts[index] = vec4(seedling.place, SizeOf(seedling, kind, taper), KindAndSeed(seedling, kind));
  colours[index] = vec4(0);
}
