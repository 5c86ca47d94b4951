// A tuft is three upright cards, crossed around its root, of two triangles each.
#include "constants.glsl"

layout(std430, binding = 1) readonly buffer GrassInstances { Tuft tufts[]; };

layout(location = 0) out vec2 card_uv;  // Across and up.
layout(location = 1) out vec3 colour;
layout(location = 2) flat out int kind;
layout(location = 3) flat out float card_seed;
layout(location = 4) flat out float fade;

const vec2 kCorners[6] = {vec2(0, 0), vec2(1, 0), vec2(1, 1), vec2(0, 0), vec2(1, 1), vec2(0, 1)};
const float kSunkenFoot = 0.04;

bool ReachesPartition(Tuft tuft) {
  float high = max(k_depth.x, k_depth.y), low = min(k_depth.x, k_depth.y);
  float nearest = kNearPlane / max(high, 1e-6), farthest = low > 1e-7 ? kNearPlane / low : 1e9;
  float w = Clip(tuft.root + vec3(0, 0.5 * tuft.size, 0)).w;
  float reach = 1.6 * tuft.size + 0.3;
  return w + reach >= nearest && w - reach <= farthest;
}

vec2 Sway(Tuft tuft) {
  float seconds = k_depth.w;
  return 0.07 * tuft.size * sin(vec2(1.7 * seconds + 0.37 * tuft.root.x + 0.21 * tuft.root.z,
                                     1.3 * seconds + 0.33 * tuft.root.z));
}

void main() {
  Tuft tuft = tufts[gl_InstanceIndex];
  float card = float(gl_VertexIndex / 6), seed = fract(tuft.kind_and_seed);
  card_uv = kCorners[gl_VertexIndex % 6];
  colour = tuft.colour;
  kind = int(tuft.kind_and_seed);
  card_seed = 7.0 * seed + 0.37 * card;
  fade = tuft.fade;

  float angle = 6.2832 * seed + 2.0944 * card;
  float width = tuft.size * (HasPictures() ? PictureAspect(kind) : kind == 1 ? 1.5 : 1.2);
  vec2 aside = vec2(cos(angle), sin(angle)) * (card_uv.x - 0.5) * width + Sway(tuft) * card_uv.y * card_uv.y;
  vec3 position = tuft.root + vec3(aside.x, card_uv.y * tuft.size - kSunkenFoot, aside.y);
  gl_Position = tuft.size > 0.0 && ReachesPartition(tuft) ? Clip(position) : vec4(2, 2, 2, 1);
}
