// Adds the gathered light to the scene, in linear light.

layout(binding = 1) uniform sampler2D g_srcSceneCopy;
layout(binding = 2) uniform sampler2D g_srcGiResult;
layout(binding = 3) uniform sampler2D g_srcWorkDepth;
layout(binding = 4) uniform sampler2D g_srcSceneDepth;
layout(location = 0) out vec4 out_color;

const float kLargestGain = 0.75;  // Of a channel's own value.

vec4 LightAt(ivec2 pixel, float depth) {
  if (Step() == 1) return texelFetch(g_srcGiResult, pixel, 0);
  vec4 sum = vec4(0.0);
  float weights = 0.0;
  for (int corner = 0; corner < 4; ++corner) {
    ivec2 tap;
    float weight = UpsampleTap(g_srcWorkDepth, pixel, depth, corner, tap);
    sum += weight * texelFetch(g_srcGiResult, tap, 0);
    weights += weight;
  }
  return weights > 0.0 ? sum / weights : kNoLight;
}

// Takes the pixel to be lit by the ambient light alone, or by as much more as its brightness needs.
vec3 EstimateAlbedo(vec3 lit, vec3 ambient) {
  float limit = AmbientLight.w;
  float scale = max(1.0, Luma(lit) / max(limit * Luma(ambient), 1e-7));
  return min(lit / (ambient * scale), limit);
}

// Gains are scaled together, which keeps their hue.
vec3 LimitChange(vec3 change, vec3 lit) {
  vec3 gain = max(change, 0.0);
  float ratio = Brightest(gain / max(lit, 1e-6));
  return clamp(change, -ShapeParams.y * lit, vec3(0.0)) +
         gain * min(1.0, kLargestGain / max(ratio, 1e-6));
}

vec3 Shade(vec3 color, vec4 light, float fade) {
  vec3 lit = ToLinear(color);
  vec3 ambient = max(ToLinear(AmbientLight.rgb), 1e-5);
  vec3 albedo = EstimateAlbedo(lit, ambient);
  float hidden = Saturate(1.0 - light.a);
  // Light that is shut in bounces again.
  float bounces = 1.0 / max(1.0 - Luma(albedo) * hidden * ShapeParams.x, 0.4);
  vec3 bounce = light.rgb * GatherParams.w * bounces;
  vec3 change = LimitChange(albedo * (bounce - ambient * hidden * ModeParams.x), lit);
  vec3 result = ToGamma(lit + change * fade);

  int view = int(ModeParams.y + 0.5);
  if (view == 1) return ToGamma(bounce * fade);
  if (view == 2) return Saturate(0.5 + (result - color) * 2.0);
  if (view == 3) return vec3(mix(1.0, light.a, fade));
  return result;
}

void main() {
  ivec2 target_pixel = ivec2(gl_FragCoord.xy);
  ivec2 pixel = target_pixel - SourceRect.xy;
  out_color = texelFetch(g_srcSceneCopy, target_pixel, 0);
  float stored = texelFetch(g_srcSceneDepth, target_pixel, 0).x;
  if (!InPicture(pixel) || IsSky(stored)) return;

  float depth = ViewDepth(stored);
  vec3 position = ViewPosition(pixel / Step(), depth);
  if (BeyondLimit(position)) return;
  float fade = 1.0;
  if (DistanceFade.x > 0.0) fade -= smoothstep(DistanceFade.y, DistanceFade.x, length(position));
  out_color.rgb = Shade(out_color.rgb, LightAt(pixel, depth), fade);
}
