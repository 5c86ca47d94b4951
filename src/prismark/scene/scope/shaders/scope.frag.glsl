#version 450
// The zoomed view in a round lens, and the remembered world around it.

layout(binding = 0, std140) uniform ScopeConstants {
  vec4 lens;  // The radius, the aspect, the rim's width and the mode; lengths in screen heights.
  vec4 now_right, now_up, now_back;
  vec4 then_right, then_up, then_back;
  vec4 fov;  // The half view's tangent now and then, the finest level read, the darkening.
};
layout(binding = 1) uniform sampler2D zoomTex;
layout(binding = 2) uniform sampler2D aroundTex;
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 out_color;

const int kModeRemembered = 1, kModeDebug = 2;
const int kLevels = 8;

// From coarse to fine, so that the weapon's gap takes its neighbours' colours.
vec3 FilledColor(vec2 at) {
  vec3 color = vec3(0.0);
  for (int level = kLevels - 1; level >= 0; --level) {
    vec4 texel = textureLod(aroundTex, at, fov.z + level);
    float share = level == kLevels - 1 ? 1.0 : min(texel.a, 1.0);
    if (texel.a > 1e-4) color = mix(color, texel.rgb / texel.a, share);
  }
  return color;
}

vec3 Surroundings() {
  vec2 aspect = vec2(lens.y, 1.0);
  vec2 slope = vec2(2.0 * uv.x - 1.0, 1.0 - 2.0 * uv.y) * fov.x * aspect;
  vec3 direction = slope.x * now_right.xyz + slope.y * now_up.xyz - now_back.xyz;
  vec3 then = direction * mat3(then_right.xyz, then_up.xyz, then_back.xyz);
  if (then.z >= -0.001) return vec3(0.0);

  vec2 at = then.xy / (-then.z * fov.y * aspect) * vec2(0.5, -0.5) + 0.5;
  vec2 outside = max(-at, at - 1.0);
  float kept = 1.0 - clamp(max(outside.x, outside.y) * 4.0, 0.0, 0.8);
  return FilledColor(clamp(at, 0.0, 1.0)) * kept * (1.0 - fov.w);
}

vec3 Picture() {
  float r = length((uv - 0.5) * vec2(lens.y, 1.0));
  if (r < lens.x) {
    return textureLod(zoomTex, uv, 0.0).rgb * (1.0 - 0.35 * smoothstep(0.8 * lens.x, lens.x, r));
  }
  int mode = int(lens.w);
  if (mode == kModeDebug) return vec3(0.9, 0.05, 0.05);
  vec3 around = mode == kModeRemembered ? Surroundings() : vec3(0.0);
  return mix(vec3(0.015), around, smoothstep(lens.x, lens.x + lens.z, r));
}

void main() { out_color = vec4(Picture(), 1.0); }
