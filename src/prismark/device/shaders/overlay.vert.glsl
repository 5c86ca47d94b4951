#version 450

layout(set = 0, binding = 0, std140) uniform OverlayConstants { vec4 scale_offset; };

layout(location = 0) in vec2 in_position;
layout(location = 1) in vec2 in_uv;
layout(location = 2) in vec4 in_color;
layout(location = 0) out vec2 uv;
layout(location = 1) out vec4 color;

void main() {
  gl_Position = vec4(in_position * scale_offset.xy + scale_offset.zw, 0.0, 1.0);
  uv = in_uv;
  color = in_color;
}
