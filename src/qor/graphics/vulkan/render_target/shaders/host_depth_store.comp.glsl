#version 450
// Parks a depth target's own floats in the EDRAM buffer, from tile 0 on, for a transfer into that
// target to read. Each invocation stores eight samples of a row. SAMPLES is the guest's count.
#extension GL_EXT_samplerless_texture_functions : require

#include "edram.glsl"

layout(local_size_x = 8, local_size_y = 8) in;

layout(push_constant) uniform Constants {
  // x, y and width less one, in units of eight guest pixels.
  uint rectangle;
  // Pitch, resolution scale, and whether two guest samples are two host samples.
  uint target;
};

layout(set = 0, binding = 0) writeonly buffer Edram { uvec4 edram[]; };
#if SAMPLES == 1
layout(set = 1, binding = 0) uniform texture2D depth;
#else
layout(set = 1, binding = 0) uniform texture2DMS depth;
#endif

const uvec2 kPixelSamples = uvec2(SAMPLES == 4 ? 2u : 1u, SAMPLES == 1 ? 1u : 2u);

uint LoadSample(uvec2 position) {
  uvec2 place = position % kPixelSamples;
  // With one sample this is 0, and stands for the level.
  uint host_sample = place.y * 2u + place.x;
  if (SAMPLES == 2) host_sample = Field(target, 16, 1) != 0u ? place.y ^ 1u : place.y * 3u;
  return floatBitsToUint(texelFetch(depth, ivec2(position / kPixelSamples), int(host_sample)).r);
}

uvec4 LoadFourSamples(uvec2 position) {
  return uvec4(LoadSample(position), LoadSample(position + uvec2(1u, 0u)),
               LoadSample(position + uvec2(2u, 0u)), LoadSample(position + uvec2(3u, 0u)));
}

void main() {
  uvec2 scale = uvec2(Field(target, 10, 3), Field(target, 13, 3));
  uvec2 unit = 8u * scale * kPixelSamples;
  uvec2 position = gl_GlobalInvocationID.xy * uvec2(8u, 1u);
  if (position.x >= (Field(rectangle, 20, 10) + 1u) * unit.x) return;

  position += uvec2(Field(rectangle, 0, 10), Field(rectangle, 10, 10)) * unit;
  Surface surface = Surface(0u, Field(target, 0, 10), kPixelSamples, 1u, false, scale);
  uint first = SampleAddress(surface, position) >> 2u;
  edram[first] = LoadFourSamples(position);
  edram[first + 1u] = LoadFourSamples(position + uvec2(4u, 0u));
}
