#version 450
// Blends the frame into its history, which is first held within the colours around the pixel.
// Both happen tone-mapped, so that a single bright sample does not flicker.

layout(set = 0, binding = 0, std140) uniform TaaConstants {
  vec4 size;    // Width, height and their reciprocals.
  vec4 params;  // x: there is no history.
};
layout(set = 0, binding = 1) uniform sampler2D colorTex;
layout(set = 0, binding = 2) uniform sampler2D historyTex;
layout(set = 0, binding = 3) uniform sampler2D motionTex;
layout(location = 0) out vec4 out_color;

const float kFrameWeight = 0.1;

float Brightest(vec3 c) { return max(c.r, max(c.g, c.b)); }

vec3 Tone(vec3 c) {
  c = max(c, 0.0);
  return c / (1.0 + Brightest(c));
}

vec3 Untone(vec3 c) { return c / max(1.0 - Brightest(c), 1.0 / 65536.0); }

void main() {
  ivec2 p = ivec2(gl_FragCoord.xy);
  vec4 centre = texelFetch(colorTex, p, 0);
  vec3 color = Tone(centre.rgb);

  // The fastest motion around wins, so that a moving edge takes its object's history.
  vec3 lowest = color, highest = color;
  vec2 motion = texelFetch(motionTex, p, 0).xy;
  for (int y = -1; y <= 1; ++y) {
    for (int x = -1; x <= 1; ++x) {
      if (x == 0 && y == 0) continue;
      ivec2 q = clamp(p + ivec2(x, y), ivec2(0), ivec2(size.xy) - 1);
      vec3 neighbour = Tone(texelFetch(colorTex, q, 0).rgb);
      lowest = min(lowest, neighbour);
      highest = max(highest, neighbour);
      vec2 theirs = texelFetch(motionTex, q, 0).xy;
      if (dot(theirs, theirs) > dot(motion, motion)) motion = theirs;
    }
  }

  vec2 uv = (gl_FragCoord.xy + motion) * size.zw;
  if (params.x < 0.5 && uv == clamp(uv, 0.0, 1.0)) {
    vec3 history = clamp(Tone(textureLod(historyTex, uv, 0.0).rgb), lowest, highest);
    color = mix(history, color, kFrameWeight);
  }
  out_color = vec4(Untone(color), centre.a);
}
