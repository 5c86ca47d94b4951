// Rebuilds normals from the four neighbours, leaving out those across an edge.

layout(local_size_x = kGroupSize, local_size_y = kGroupSize) in;
layout(binding = 1) uniform sampler2D g_srcRawDepth;
layout(binding = 2, r32ui) uniform writeonly uimage2D g_outNormalmap;

void main() {
  ivec2 pixel = ivec2(gl_GlobalInvocationID.xy);
  vec4 sides;
  float depth = ViewDepth(GatherCross(g_srcRawDepth, pixel, sides));
  sides = ViewDepths(sides);

  vec3 center = ViewPosition(pixel, depth);
  vec3 left = normalize(ViewPosition(pixel + ivec2(-1, 0), sides.x) - center);
  vec3 right = normalize(ViewPosition(pixel + ivec2(1, 0), sides.y) - center);
  vec3 top = normalize(ViewPosition(pixel + ivec2(0, -1), sides.z) - center);
  vec3 bottom = normalize(ViewPosition(pixel + ivec2(0, 1), sides.w) - center);

  vec4 edges = Edges(depth, sides);
  vec4 weights = Saturate(edges.xzyw * edges.zywx + 0.01);
  vec3 sum = weights.x * cross(left, top) + weights.y * cross(top, right) +
             weights.z * cross(right, bottom) + weights.w * cross(bottom, left);
  // A lone pixel far before its neighbours sees them all in one direction.
  vec3 normal = dot(sum, sum) > 1e-30 ? normalize(sum) : -normalize(center);
  imageStore(g_outNormalmap, pixel, uvec4(PackNormal(normal)));
}
