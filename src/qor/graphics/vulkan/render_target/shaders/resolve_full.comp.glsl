#version 450
// Averages the selected samples of each pixel, applies the exponent bias and converts the result to
// the destination's format.

#include "resolve_copy.glsl"
#include "resolve_formats.glsl"

const uint kPixels = TEXEL_LOG2 == 0 ? 8u : TEXEL_LOG2 == 4 ? 2u : 4u;

vec4 LoadPixel(Surface surface, uint address) {
  uint select = SampleSelect();
  uint count = select < kSamples01 ? 1u : select == kSamples0123 ? 4u : 2u;
  vec4 sum;
  for (uint i = 0u; i < count; ++i) {
    uint word =
        address + (i & 1u) * kTileSamples.x * surface.scale.x + (i >> 1u) * surface.sample_words;
    uvec2 words = uvec2(edram[word], surface.sample_words == 2u ? edram[word + 1u] : 0u);
    vec4 color = UnpackSample(words, SourceFormat());
    sum = i == 0u ? color : sum + color;
  }
  int exponent = bitfieldExtract(int(dest_info), 16, 6) - int(count >> 1u);
  sum *= intBitsToFloat((exponent + 127) << 23);
  return SwapsRedAndBlue() ? sum.bgra : sum;
}

// The texel in the low bits.
uvec4 PackTexel(vec4 color) {
  uint format = Field(dest_info, 7, 6);
#if TEXEL_LOG2 == 0
  return uvec4(PackUnorm(color, uvec4(8u, 0u, 0u, 0u)));
#elif TEXEL_LOG2 == 1
  return uvec4(PackTexel16(color, format));
#elif TEXEL_LOG2 == 2
  return uvec4(PackTexel32(color, format));
#elif TEXEL_LOG2 == 3
  return PackTexel64(color, format).xyxy;
#else
  return floatBitsToUint(color);
#endif
}

void main() {
  Area area = DecodeArea(edram_info, coordinate_info);
  uvec2 pixel = gl_GlobalInvocationID.xy * uvec2(kPixels, 1u);
  if (pixel.x >= area.width) return;

  const uint kTexelBits = 8u << TEXEL_LOG2;
  uint words[8] = uint[](0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u);
  for (uint i = 0u; i < kPixels; ++i) {
    uint x = pixel.x + i;
    uint address = PixelAddresses(area, uvec2(x & ~3u, pixel.y))[x & 3u];
    uvec4 texel = PackTexel(LoadPixel(area.surface, address));
    uint bit = i * kTexelBits;
    for (uint j = 0u; j * 32u < kTexelBits; ++j) words[(bit >> 5u) + j] |= texel[j] << (bit & 31u);
  }

  uvec4 first = uvec4(words[0], words[1], words[2], words[3]);
#if TEXEL_LOG2 <= 2
  StoreAt(TexelOffset(area, pixel), first);
#else
  StoreTwoUnits(area, pixel, first, uvec4(words[4], words[5], words[6], words[7]));
#endif
}
