#version 450

// Takes the front buffer through the guest's display gamma ramp.
//   COMPUTE        a compute shader rather than a fragment shader
//   PWL            the piecewise-linear ramp rather than the 256-entry table
//   LUMA           alpha receives the luma, for FXAA
//   SWAP_RED_BLUE  for a device whose image views cannot exchange the two

#extension GL_EXT_samplerless_texture_functions : require

#include "luma.glsl"

layout(set = 1, binding = 0) uniform texture2D yu_source;

#ifdef PWL

// For each segment of eight input values, the base and the rise of red, green and blue.
layout(set = 0, binding = 0) uniform utextureBuffer yu_ramp;

float ApplyRamp(float value, int channel) {
  int index = int(value * 1023.0 + 0.5);
  vec2 segment = vec2(texelFetch(yu_ramp, (index >> 3) * 3 + channel).xy);
  return clamp((segment.x + float(index & 7) * segment.y * 0.125) * (1.0 / 65472.0), 0.0, 1.0);
}

#else

// An entry has blue in its lowest bits, which the view reads as the first component.
layout(set = 0, binding = 0) uniform textureBuffer yu_ramp;

float ApplyRamp(float value, int channel) {
  return texelFetch(yu_ramp, int(value * 255.0 + 0.5))[2 - channel];
}

#endif

vec4 Shade(ivec2 pixel) {
  // A floating-point front buffer may hold values that the ramp has no entry for.
  vec3 source = clamp(texelFetch(yu_source, pixel, 0).rgb, 0.0, 1.0);
#ifdef SWAP_RED_BLUE
  source = source.bgr;
#endif
  vec3 color = vec3(ApplyRamp(source.r, 0), ApplyRamp(source.g, 1), ApplyRamp(source.b, 2));
#ifdef LUMA
  return vec4(color, Luma(color));
#else
  return vec4(color, 1.0);
#endif
}

#ifdef COMPUTE

layout(local_size_x = 16, local_size_y = 8) in;
layout(push_constant) uniform Constants { uvec2 yu_size; };
#ifdef LUMA
layout(set = 2, binding = 0, rgba16f) uniform writeonly image2D yu_destination;
#else
layout(set = 2, binding = 0, rgb10_a2) uniform writeonly image2D yu_destination;
#endif

void main() {
  if (any(greaterThanEqual(gl_GlobalInvocationID.xy, yu_size))) return;
  ivec2 pixel = ivec2(gl_GlobalInvocationID.xy);
  imageStore(yu_destination, pixel, Shade(pixel));
}

#else

layout(location = 0) out vec4 yu_color;

void main() { yu_color = Shade(ivec2(gl_FragCoord.xy)); }

#endif
