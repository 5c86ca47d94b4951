// Blends in the last frame's light where the camera saw the same surface.

layout(local_size_x = kGroupSize, local_size_y = kGroupSize) in;
layout(binding = 1) uniform sampler2D g_srcGi;
layout(binding = 2) uniform sampler2D g_srcHistory;
layout(binding = 3) uniform sampler2D g_srcHistoryDepth;
layout(binding = 4) uniform sampler2D g_srcRawDepth;
layout(binding = 5, rgba16f) uniform writeonly image2D g_outGi;

bool FindHistory(ivec2 pixel, out vec4 history) {
  if (ExtraParams.z < 0.5 || !InWorkingArea(pixel)) return false;
  float stored = texelFetch(g_srcRawDepth, pixel, 0).x;
  if (IsSky(stored) || BeyondLimit(ViewPosition(pixel, ViewDepth(stored)))) return false;
  vec4 clip = Reprojection * ClipPosition(pixel * Step(), stored, DepthRange.xy);
  if (!(abs(clip.w) > 1e-9)) return false;
  vec3 last = PicturePosition(clip, DepthRange.xy);
  vec2 position = last.xy / Step();
  if (position != clamp(position, vec2(-0.5), vec2(WorkingSize.xy) - 0.5)) return false;
  float expected = DepthRange.z / (DepthRange.w - last.z);
  if (!(expected > 0.0)) return false;

  vec4 sum = vec4(0.0);
  float weights = 0.0;
  for (int corner = 0; corner < 4; ++corner) {
    ivec2 tap = ClampToWorkingArea(ivec2(floor(position)) + Corner(corner));
    if (abs(texelFetch(g_srcHistoryDepth, tap, 0).x - expected) <= 0.05 * expected) {
      float weight = BilinearWeight(position, corner);
      sum += weight * texelFetch(g_srcHistory, tap, 0);
      weights += weight;
    }
  }
  history = sum / max(weights, 0.25);
  return weights >= 0.25;
}

// The bounds are widened, since nine noisy values often miss the true one.
vec4 ClampToNeighbours(vec4 history, ivec2 pixel, vec4 current) {
  vec4 lowest = current, highest = current;
  for (int y = -1; y <= 1; ++y) {
    for (int x = -1; x <= 1; ++x) {
      vec4 light = texelFetch(g_srcGi, ClampToWorkingArea(pixel + ivec2(x, y)), 0);
      lowest = min(lowest, light);
      highest = max(highest, light);
    }
  }
  vec4 margin = (highest - lowest) * 0.5;
  return clamp(history, lowest - margin, highest + margin);
}

void main() {
  ivec2 pixel = ivec2(gl_GlobalInvocationID.xy);
  vec4 light = texelFetch(g_srcGi, pixel, 0);
  vec4 history;
  if (FindHistory(pixel, history)) {
    light = mix(ClampToNeighbours(history, pixel, light), light, ExtraParams.w);
  }
  imageStore(g_outGi, pixel, light);
}
