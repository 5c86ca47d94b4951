// What the night's two passes share. The game stores 0.1 / distance as depth; 0 is the sky.

struct Light {
  vec3 position;
  float range;
  vec3 color;
  float cos_outer;
  vec3 direction;
  float cos_inner;
};

struct Bulb {
  vec2 center, radius;
  vec3 color;
  float depth;
};

layout(binding = 0, std140) uniform NightConstants {
  vec4 night;   // The brightness, the haze's distance, the view depth's share.
  vec4 flags;   // Whether there is a view depth and a world depth, the latter's share.
  vec4 glowp;   // Whether the effects' layer is used, its strength and share.
  vec4 to_ndc;  // From texture coordinates: scale and offset.
  vec4 inv0, inv1, inv2;
  vec4 inv_t;   // The clip-space origin, and whether there is a camera.
  vec4 eye;     // w: the lamps' strength.
  vec4 counts;  // Of lights and bulbs; the aspect, the debug view.
  vec4 glow2;   // The effects' lights: the level searched, their strength, whether there are any.
  vec4 skyp;    // x: the night sky's strength.
  Light lights[24];
  Bulb sprites[24];
};
layout(binding = 1) uniform sampler2D colorTex;
layout(binding = 2) uniform sampler2D depthTex;
layout(binding = 3) uniform sampler2D worldDepthTex;
layout(binding = 4) uniform sampler2D glowTex;
layout(binding = 5) uniform sampler2D effectLightsTex;

const float kSkyDepth = 2e-5;  // 5 km.
const int kEffectLights = 4;

bool HasCamera() { return inv_t.w > 0.5; }

float Luma(vec3 color) { return dot(color, vec3(0.2126, 0.7152, 0.0722)); }

float Largest(vec3 v) { return max(v.x, max(v.y, v.z)); }

float Saturation(vec3 color) {
  float most = Largest(color);
  return most > 1e-4 ? (most + Largest(-color)) / most : 0.0;
}

// Coloured or very bright effects shine; grey smoke and dust do not.
float Hot(vec3 color) {
  return max(smoothstep(0.12, 0.45, Saturation(color)), smoothstep(1.5, 6.0, Luma(color)));
}

// The view's and the world's; 0 for one that is missing.
vec2 Depths(vec2 uv) {
  return vec2(flags.x > 0.5 ? textureLod(depthTex, uv * night.zw, 0.0).x : 0.0,
              flags.y > 0.5 ? textureLod(worldDepthTex, uv * flags.zw, 0.0).x : 0.0);
}

float Nearer(vec2 depths) { return max(depths.x, depths.y); }

float Metres(float depth) { return 0.1 / max(depth, 1e-7); }

vec3 ClipRay(vec2 uv) { return vec3(uv * to_ndc.xy + to_ndc.zw, 1.0); }

vec3 ToWorld(vec3 clip) { return vec3(dot(inv0.xyz, clip), dot(inv1.xyz, clip), dot(inv2.xyz, clip)); }

vec3 WorldPosition(vec2 uv, float depth) { return ToWorld(ClipRay(uv) * Metres(depth) - inv_t.xyz); }
