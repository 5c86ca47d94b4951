#version 450
// Keeps the world's colours, times their share in alpha: nothing where the weapon is.

layout(binding = 0, std140) uniform RememberConstants {
  vec4 mask;  // The share of the depth image that the view covers, and whether there is one.
};
layout(binding = 1) uniform sampler2D colorTex;
layout(binding = 2) uniform sampler2D depthTex;
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 out_color;

const float kWeaponDepth = 0.0333;  // The game stores 0.1 / distance: 3 m.

void main() {
  bool weapon = mask.z > 0.5 && textureLod(depthTex, uv * mask.xy, 0.0).x > kWeaponDepth;
  out_color = weapon ? vec4(0.0) : vec4(textureLod(colorTex, uv, 0.0).rgb, 1.0);
}
