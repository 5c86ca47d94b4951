// A card shows its plant's picture, lit like the ground at its root, or else a few blades.
#include "constants.glsl"

layout(binding = 2) uniform sampler2DArray g_plants;

layout(location = 0) in vec2 card_uv;
layout(location = 1) in vec3 colour;
layout(location = 2) flat in int kind;
layout(location = 3) flat in float card_seed;
layout(location = 4) flat in float fade;

layout(location = 0) out vec4 result;

float H1(float x) { return fract(sin(127.1 * x) * 43758.5453); }

vec4 Picture() {
  vec4 texel = texture(g_plants, vec3(card_uv.x, 1.0 - card_uv.y, kind));
  // An edge about a pixel wide, which does not shimmer as a hard alpha test would.
  float alpha = fade * clamp((texel.a - 0.5) / max(fwidth(texel.a), 1e-4) + 0.5, 0.0, 1.0);
  if (alpha < 0.02) discard;
  vec3 average = max(k_kinds[kind].rgb, 0.04);
  vec3 lit = mix(texel.rgb * Luma(colour) / Luma(average), texel.rgb / average * colour, 0.55);
  return vec4(lit * mix(0.6, 1.05, card_uv.y), alpha);
}

// How far up the blades that cover this pixel it lies at most; negative when none does.
float BladeTip() {
  bool is_bushy = kind == 1;
  float thinnest = 0.6 * fwidth(card_uv.x);
  float tip = -1.0;
  for (int i = 0; i < (is_bushy ? 10 : 6); ++i) {
    float seed = 13.7 * card_seed + 1.618 * float(i);
    float up = card_uv.y / (0.5 + 0.5 * H1(seed + 0.3));
    float middle = 0.12 + 0.76 * H1(seed) + 0.6 * (H1(seed + 0.6) - 0.5) * card_uv.y * card_uv.y;
    float half_width = max((is_bushy ? 0.075 : 0.055) * (1.0 - up), thinnest);
    if (up < 1.0 && abs(card_uv.x - middle) < half_width) tip = max(tip, max(up, 0.0));
  }
  return tip;
}

vec3 Petal() {
  float pick = H1(card_seed + 4.0);
  return pick < 0.4 ? vec3(1, 0.85, 0.2) : pick < 0.75 ? vec3(1, 1, 0.95) : vec3(0.9, 0.25, 0.3);
}

vec4 Blades() {
  float tip = BladeTip();
  if (tip < 0.0) discard;
  if (kind == 2 && tip > 0.82) return vec4(Petal() * Luma(colour) * 1.6, fade);
  float shade = mix(0.5, 1.12, card_uv.y) * (kind == 1 ? 0.8 : 1.0);
  return vec4(colour * vec3(0.92, 1.06, 0.82) * shade, fade);
}

void main() {
  result = HasPictures() ? Picture() : Blades();
  int debug = DebugMode();
  if (debug == 6) {
    result.rgb = 0.6 * colour;
  } else if (debug > 0 && (debug <= 4 || !HasPictures())) {
    result.rgb = vec3(1, 0, 1) * max(Luma(colour), 0.2);
  }
}
