// Marks the luma edges on each pixel's left (red) and top (green). Follows the preset's defines.

#include "aa_constants.glsl"
#include "luma.glsl"

layout(set = 0, binding = 1) uniform sampler2D colorTex;
layout(location = 0) out vec2 out_edges;

// An edge is not seen beside one that is this many times as strong.
const float kMaskingContrast = 2.0;

float LumaAt(int x, int y) {
  return Luma(texelFetch(colorTex, InPicture(ivec2(gl_FragCoord.xy) + ivec2(x, y)), 0).rgb);
}

void main() {
  float centre = LumaAt(0, 0);
  vec2 before = vec2(LumaAt(-1, 0), LumaAt(0, -1));
  vec2 contrast = abs(centre - before);
  out_edges = step(THRESHOLD, contrast);
  if (out_edges == vec2(0.0)) discard;

  vec2 after = abs(centre - vec2(LumaAt(1, 0), LumaAt(0, 1)));
  vec2 further = abs(before - vec2(LumaAt(-2, 0), LumaAt(0, -2)));
  vec2 strongest = max(contrast, max(after, further));
  out_edges *= step(max(strongest.x, strongest.y), kMaskingContrast * contrast);
}
