#version 450
// Stores the texels of a resolve in the guest-memory mirror, in the guest's layout.

#include "qor/graphics/texture/shaders/byte_order.glsl"
#include "qor/graphics/texture/shaders/tiling.glsl"

layout(local_size_x = 8, local_size_y = 8) in;

layout(set = 0, binding = 0) uniform sampler2DArray YuMirrorSource;
layout(set = 0, binding = 1, std430) writeonly buffer YuMirrorDest { uint words[]; };
layout(set = 0, binding = 2, std140) uniform YuMirrorConstants {
  uint first_word, width, height, pitch;
  uint tiled, endian, texel_words, texel_bytes_log2;
  vec2 scale;
  float slice;
  uint window_words;
};

void main() {
  uvec2 p = gl_GlobalInvocationID.xy;
  if (p.x >= width || p.y >= height) return;
  ivec3 texel = min(ivec3((vec2(p) + 0.5) * scale, slice), textureSize(YuMirrorSource, 0) - 1);
  uvec4 value = EndianSwap32(floatBitsToUint(texelFetch(YuMirrorSource, texel, 0)), endian);
  uint offset = tiled != 0u ? TiledOffset2D(p, pitch, texel_bytes_log2)
                            : (p.y * pitch + p.x) << texel_bytes_log2;
  uint word = first_word + offset / 4u;
  for (uint i = 0u; i < texel_words && word + i < window_words; ++i) words[word + i] = value[i];
}
