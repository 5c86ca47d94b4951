#version 450

// Constants that steer branches, as a translated program's do: the kind of read that a
// driver may fold into a program of its own, compiled for the constants' contents. The shader is
// long enough for a driver to find that worth it.
#ifdef FROM_STORAGE
layout(std430, set = 0, binding = 0) readonly buffer Constants {
#else
layout(std140, set = 0, binding = 0) uniform Constants {
#endif
  uint mode;
  float threshold;
} constants;

layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 colour;

vec3 Wave(vec3 p, float scale) {
  p = sin(p * scale + vec3(0.3, 1.7, 2.9)) * cos(p.yzx * (scale + 0.5));
  p = p * mat3(0.8, 0.6, 0.0, -0.6, 0.8, 0.0, 0.0, 0.0, 1.0) + fract(p * 7.3);
  return normalize(abs(p) + 0.01) * exp2(-dot(p, p));
}

void main() {
  vec3 p = vec3(uv, 0.5);
  if (constants.mode == 0) {
    p = Wave(Wave(Wave(Wave(p, 1.0), 2.0), 3.0), 4.0);
  } else if (constants.mode == 1) {
    p = Wave(Wave(Wave(Wave(p.zxy, 5.0), 6.0), 7.0), 8.0);
  } else if (constants.mode == 2) {
    p = Wave(Wave(Wave(Wave(p.yzx, 9.0), 10.0), 11.0), 12.0);
  } else {
    p = Wave(Wave(Wave(Wave(p.xzy, 13.0), 14.0), 15.0), 16.0);
  }
  if (p.x > constants.threshold) p = 1.0 - p;
  colour = vec4(p, 1.0);
}
