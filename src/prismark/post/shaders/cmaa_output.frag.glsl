#version 450
// Lays the changed pixels over the picture.

layout(set = 0, binding = 1) uniform sampler2D colorTex;
layout(set = 0, binding = 2) uniform sampler2D resolvedTex;
layout(location = 0) out vec4 out_color;

void main() {
  ivec2 p = ivec2(gl_FragCoord.xy);
  vec4 color = texelFetch(colorTex, p, 0);
  vec4 changed = texelFetch(resolvedTex, p, 0);
  out_color = vec4(changed.a > 0.5 ? changed.rgb : color.rgb, color.a);
}
