// Blends in the last frame's occlusion where the camera saw the same surface.

layout(local_size_x = kGroupSize, local_size_y = kGroupSize) in;
layout(binding = 1) uniform sampler2D g_srcSpatialAO;
layout(binding = 2) uniform sampler2D g_srcTemporalSceneDepth;
layout(binding = 3) uniform sampler2D g_srcHistoryAO;
layout(binding = 4) uniform sampler2D g_srcHistoryDepth;
layout(binding = 5, r32f) uniform writeonly image2D g_outTemporalAO;
layout(binding = 6, r32f) uniform writeonly image2D g_outTemporalDepth;

// Not positive for what lies beyond the last frame's depth range.
float LastViewDepth(float stored) { return TemporalParams.y / (TemporalParams.z - stored); }

bool FindHistory(ivec2 pixel, float stored, out float history) {
  vec4 clip = Reprojection * ClipPosition(pixel, stored, DepthRange.xy);
  if (!(clip.w > 1e-6)) return false;
  vec3 last = PicturePosition(clip, DepthRange.xy);
  vec2 size = vec2(SourceRect.zw);
  bool cut = any(greaterThanEqual(abs(last.xy - vec2(pixel)), size * 0.25));
  float expected = LastViewDepth(last.z);
  if (cut || last.xy != clamp(last.xy, vec2(0.0), size - 1.0) || !(expected > 0.0)) return false;

  float sum = 0.0, weights = 0.0;
  for (int corner = 0; corner < 4; ++corner) {
    ivec2 tap = ClampToPicture(ivec2(last.xy) + Corner(corner));
    float depth = LastViewDepth(texelFetch(g_srcHistoryDepth, tap, 0).x);
    if (depth > 0.0 && abs(depth - expected) < max(0.002, 0.01 * expected)) {
      float weight = BilinearWeight(last.xy, corner);
      sum += weight * texelFetch(g_srcHistoryAO, tap, 0).x;
      weights += weight;
    }
  }
  history = sum / max(weights, 0.5);
  return weights > 0.5;
}

// What has moved by itself leaves no trail this way.
float ClampToNeighbours(float history, ivec2 pixel) {
  float lowest = 1.0, highest = 0.0;
  for (int y = -1; y <= 1; ++y) {
    for (int x = -1; x <= 1; ++x) {
      float value = texelFetch(g_srcSpatialAO, ClampToPicture(pixel + ivec2(x, y)), 0).x;
      lowest = min(lowest, value);
      highest = max(highest, value);
    }
  }
  return clamp(history, lowest, highest);
}

void main() {
  ivec2 pixel = ivec2(gl_GlobalInvocationID.xy);
  if (!InPicture(pixel)) return;
  float stored = texelFetch(g_srcTemporalSceneDepth, SourceRect.xy + pixel, 0).x;
  imageStore(g_outTemporalDepth, pixel, vec4(stored));

  float visibility = texelFetch(g_srcSpatialAO, pixel, 0).x;
  float history;
  if (TemporalParams.x > 0.0 && !IsSky(stored) && FindHistory(pixel, stored, history)) {
    visibility = mix(visibility, ClampToNeighbours(history, pixel), TemporalParams.x);
  }
  imageStore(g_outTemporalAO, pixel, vec4(Saturate(visibility)));
}
