// One round of an a-trous blur that keeps to surfaces of like depth and normal.

layout(local_size_x = kGroupSize, local_size_y = kGroupSize) in;
layout(binding = 1) uniform sampler2D g_srcGi;
layout(binding = 2) uniform sampler2D g_srcDenoiseDepth;
layout(binding = 3) uniform usampler2D g_srcDenoiseNormals;
layout(binding = 4) uniform sampler2D g_srcRawDepth;
layout(binding = 5, rgba16f) uniform writeonly image2D g_outGi;

const vec3 kSpline = vec3(0.375, 0.25, 0.0625);

bool OnSurface(ivec2 pixel) {
  return InWorkingArea(pixel) && !IsSky(texelFetch(g_srcRawDepth, pixel, 0).x);
}

float Likeness(ivec2 tap, float depth, vec3 normal) {
  float apart = abs(texelFetch(g_srcDenoiseDepth, tap, 0).x - depth);
  return exp(-apart / max(depth * 0.03 * ModeParams.w, 1e-5)) *
         pow(Saturate(dot(normal, NormalAt(g_srcDenoiseNormals, tap))), 8.0);
}

vec4 Denoise(ivec2 pixel) {
  vec4 center = texelFetch(g_srcGi, pixel, 0);
  if (!OnSurface(pixel)) return center;
  float depth = texelFetch(g_srcDenoiseDepth, pixel, 0).x;
  if (BeyondLimit(ViewPosition(pixel, depth))) return kNoLight;
  vec3 normal = NormalAt(g_srcDenoiseNormals, pixel);

  int reach = GatherParams.x <= 2.0 ? 1 : 2;
  vec4 sum = vec4(0.0);
  float weights = 0.0;
  for (int y = -reach; y <= reach; ++y) {
    for (int x = -reach; x <= reach; ++x) {
      ivec2 tap = pixel + ivec2(x, y) * int(ModeParams.w);
      if (!OnSurface(tap)) continue;
      float weight = kSpline[abs(x)] * kSpline[abs(y)] * Likeness(tap, depth, normal);
      sum += weight * texelFetch(g_srcGi, tap, 0);
      weights += weight;
    }
  }
  return weights > 1e-6 ? sum / weights : center;
}

void main() {
  ivec2 pixel = ivec2(gl_GlobalInvocationID.xy);
  imageStore(g_outGi, pixel, Denoise(pixel));
}
