#version 450

layout(location = 0) in vec2 motion;
layout(location = 0) out vec2 out_motion;
layout(location = 1) out float out_depth;

void main() {
  out_motion = motion;
  out_depth = 0.0;
}
