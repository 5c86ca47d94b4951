#version 450
// Makes lights of the brightest spots in the effects' layer. Each column is one light: its position
// and range in the first row and its colour in the second, or zeros.

#include "night_header.glsl"

layout(location = 0) out vec4 out_light;

const int kSpotSize = 4;  // Texels this near to a brighter spot are part of it.
const float kFaintest = 0.004;

struct Spot {
  ivec2 texel;
  vec3 color;
  float value;
};

// Rank 0 is the brightest.
Spot FindSpot(int rank, int level) {
  ivec2 size = textureSize(glowTex, level);
  ivec2 taken[kEffectLights];
  Spot best;
  for (int k = 0; k <= rank; ++k) {
    best = Spot(ivec2(0), vec3(0.0), 0.0);
    for (int y = 0; y < size.y; ++y) {
      for (int x = 0; x < size.x; ++x) {
        vec3 color = max(texelFetch(glowTex, ivec2(x, y), level).rgb, 0.0);
        float value = Luma(color) * Hot(color);
        if (!(value > best.value)) continue;
        bool apart = true;
        for (int i = 0; i < k; ++i) {
          apart = apart && any(greaterThan(abs(ivec2(x, y) - taken[i]), ivec2(kSpotSize)));
        }
        if (apart) best = Spot(ivec2(x, y), color, value);
      }
    }
    if (best.value < kFaintest) break;
    taken[k] = best.texel;
  }
  return best;
}

// Effects write no depth; the nearest thing around one stands in for it.
float DepthAround(vec2 uv, vec2 texel_size) {
  float depth = 0.0;
  for (int y = -2; y <= 2; ++y) {
    for (int x = -2; x <= 2; ++x) {
      depth = max(depth, Nearer(Depths(uv + vec2(x, y) * 0.75 * texel_size)));
    }
  }
  return depth;
}

void main() {
  out_light = vec4(0.0);
  if (glowp.x < 0.5 || !HasCamera()) return;
  int level = min(int(glow2.x), textureQueryLevels(glowTex) - 1);
  Spot spot = FindSpot(int(gl_FragCoord.x), level);
  if (spot.value < kFaintest) return;

  vec2 texel_size = 1.0 / (vec2(textureSize(glowTex, level)) * glowp.zw);
  vec2 uv = (vec2(spot.texel) + 0.5) * texel_size;
  float depth = DepthAround(uv, texel_size);
  if (depth < kSkyDepth) return;
  vec3 position = WorldPosition(uv, depth);
  // Off the surface, so that it lights that too.
  float away = distance(eye.xyz, position);
  position = mix(position, eye.xyz, min(0.35 / max(away, 1e-6), 0.3));

  float power = min(spot.value * exp2(2.0 * level) / (textureSize(glowTex, 0).x * 0.25), 2.5);
  if (gl_FragCoord.y < 1.0) {
    out_light = vec4(position, clamp(3.5 + 5.0 * sqrt(power), 3.5, 16.0));
  } else {
    out_light.rgb = spot.color / max(Largest(spot.color), 1e-4) * power * glow2.y;
  }
}
