#version 450
// Turns the day's picture into night, in linear light.

#include "night_header.glsl"
#include "night_sky.glsl"

layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 out_color;

const float kGamma = 2.2;
const float kWeaponDepth = 0.0333;  // 3 m.

int DebugView() { return int(counts.w); }

vec3 Moonlight(vec3 day, float haze) {
  float luma = Luma(day);
  vec3 lit = mix(vec3(luma), day, 0.35) * vec3(0.55, 0.72, 1.0) * 0.20;
  vec3 dark_sky = vec3(0.004, 0.009, 0.024) + luma * 0.03 * vec3(0.6, 0.75, 1.0);
  return mix(lit, dark_sky, haze) * night.x;
}

// The day's white and grey clouds keep covering the stars.
vec3 WithSky(vec3 color, vec3 day, float depth) {
  if (skyp.x <= 0.0 || !HasCamera()) return DebugView() == 3 ? vec3(0.0) : color;
  vec3 direction = normalize(ToWorld(ClipRay(uv)));
  float pixel = max(length(fwidth(direction)), 1e-5);
  float open = 1.0 - smoothstep(2e-6, kSkyDepth, depth);
  float clear = smoothstep(0.30, 0.60, Saturation(day));
  if (DebugView() == 3) return vec3(open, clear, direction.y * 0.5 + 0.5) * 0.5;
  float seen = open * mix(0.12, 1.0, clear) * smoothstep(-0.02, 0.18, direction.y);
  return seen > 0.0 ? color + NightSky(direction, pixel) * seen * skyp.x : color;
}

// Falls with the square of the distance, and to nothing at the range.
float Attenuation(float away, float range, float steepness) {
  float fall = 1.0 - away * away / (range * range);
  return fall * fall / (1.0 + steepness * away * away);
}

// What faces away still gets the share `least`.
float Facing(vec3 normal, vec3 to_light, float least) {
  return mix(least, 1.0, clamp(dot(normal, to_light), 0.0, 1.0));
}

float Cone(Light light, vec3 to_light) {
  if (dot(light.direction, light.direction) <= 0.5) return 1.0;
  float cosine = -dot(to_light, light.direction);
  // Two equal angles make a hard edge, for which smoothstep is undefined.
  if (light.cos_inner <= light.cos_outer) return step(light.cos_outer, cosine);
  return smoothstep(light.cos_outer, light.cos_inner, cosine);
}

vec3 LampLight(vec3 position, vec3 normal) {
  vec3 sum = vec3(0.0);
  for (int i = 0; i < int(counts.x); ++i) {
    Light light = lights[i];
    float away = distance(light.position, position);
    if (away >= light.range) continue;
    vec3 to_light = (light.position - position) / max(away, 1e-3);
    sum += light.color * Attenuation(away, light.range, 0.25) * Cone(light, to_light) *
           Facing(normal, to_light, 0.2);
  }
  sum *= eye.w;
  // A pool of light seen up close does not burn out.
  return sum / (1.0 + 1.5 * Largest(sum));
}

vec3 FlashLight(vec3 position, vec3 normal) {
  vec3 sum = vec3(0.0);
  for (int i = 0; i < kEffectLights; ++i) {
    vec4 light = texelFetch(effectLightsTex, ivec2(i, 0), 0);
    float away = distance(light.xyz, position);
    if (away >= light.w) continue;
    vec3 to_light = (light.xyz - position) / max(away, 1e-3);
    sum += texelFetch(effectLightsTex, ivec2(i, 1), 0).rgb * Attenuation(away, light.w, 0.6) *
           Facing(normal, to_light, 0.25);
  }
  return sum;
}

vec3 WithLights(vec3 color, vec3 day, float depth, float haze) {
  bool flashes = glow2.z > 0.5;
  if (!HasCamera() || (counts.x < 0.5 && !flashes)) return color;
  // Derivatives need all four pixels of a quad, also those of the sky.
  vec3 position = WorldPosition(uv, depth);
  vec3 normal = cross(dFdx(position), dFdy(position));
  if (depth <= kSkyDepth) return color;

  normal = length(normal) < 1e-8 ? vec3(0.0, 1.0, 0.0) : normalize(normal);
  if (dot(normal, eye.xyz - position) < 0.0) normal = -normal;
  vec3 light = LampLight(position, normal);
  if (flashes) light += FlashLight(position, normal);
  if (DebugView() == 1) return fract(position / 5.0) * 0.6;
  if (DebugView() >= 2) return light * 0.25;
  vec3 albedo = day * 0.5 / (Luma(day) + 0.2);
  return color + albedo * light * (1.0 - haze);
}

vec3 Bulbs(float depth) {
  vec3 sum = vec3(0.0);
  for (int i = 0; i < int(counts.y); ++i) {
    Bulb bulb = sprites[i];
    vec2 q = (uv - bulb.center) / bulb.radius;
    float r2 = dot(q, q);
    if (r2 < 1.0 && depth <= bulb.depth * 1.05) {
      sum += bulb.color * (exp(-40.0 * r2) * 3.0 + exp(-8.0 * r2) * 0.35 + (1.0 - r2) * 0.04);
    }
  }
  return sum * eye.w;
}

// The layer knows nothing of the weapon, which stands before the effects.
vec3 EffectsGlow(vec2 depths) {
  if (glowp.x < 0.5) return vec3(0.0);
  vec2 at = uv * glowp.zw;
  vec3 core = max(textureLod(glowTex, at, 0.0).rgb, 0.0);
  vec3 halo =
      max(textureLod(glowTex, at, 2.0).rgb * 0.3 + textureLod(glowTex, at, 4.0).rgb * 0.2, 0.0);
  float weapon = float(flags.y > 0.5 && depths.x > max(kWeaponDepth, depths.y * 1.02));
  vec3 glow = core * Hot(core) * (1.0 - weapon) + halo * Hot(halo) * (1.0 - 0.7 * weapon);
  return 1.0 - exp(-glow * glowp.y);
}

void main() {
  vec4 source = textureLod(colorTex, uv, 0.0);
  vec3 day = pow(clamp(source.rgb, 0.0, 1.0), vec3(kGamma));
  vec2 depths = Depths(uv);
  float depth = Nearer(depths);
  float haze = flags.x + flags.y > 0.5 ? 1.0 - exp(-Metres(depth) / night.y) : 0.0;

  vec3 color = WithSky(Moonlight(day, haze), day, depth);
  color = WithLights(color, day, depth, haze) + Bulbs(depth) + EffectsGlow(depths);
  out_color = vec4(pow(max(color, 0.0), vec3(1.0 / kGamma)), source.a);
}
