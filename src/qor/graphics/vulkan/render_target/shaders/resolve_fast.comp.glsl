#version 450
// Copies one sample of each pixel bit for bit, 32 bytes in each invocation. SAMPLE_COLUMNS is 2 for
// four samples, and otherwise 1.

#include "resolve_copy.glsl"

uvec4 Load(uvec4 addresses) {
  return uvec4(edram[addresses.x], edram[addresses.y], edram[addresses.z], edram[addresses.w]);
}

// Exchanges the lowest field of each word with the one at `shift`.
uvec4 SwapFields(uvec4 words, uint mask, uint shift) {
  return (words & ~(mask | (mask << shift))) | ((words & mask) << shift) |
         ((words >> shift) & mask);
}

uvec4 OrderChannels(uvec4 words) {
  if (!SwapsRedAndBlue()) return words;
  switch (SourceFormat()) {
#if TEXEL_LOG2 == 2
    case kSource8888:
    case kSource8888Gamma:
      return SwapFields(words, 0xFFu, 16u);
    case kSource2101010:
    case kSource2101010Float:
    case kSource2101010As10101010:
    case kSource2101010FloatAs16161616:
      return SwapFields(words, 0x3FFu, 20u);
#else
    case kSource16161616:
    case kSource16161616Float:
      return (words & 0xFFFF0000u) | (words.yxwz & 0xFFFFu);
#endif
  }
  return words;
}

void main() {
  Area area = DecodeArea(edram_info, coordinate_info);
  area.surface.pixel_samples.x = SAMPLE_COLUMNS;
  area.surface.sample_words = 1u << (TEXEL_LOG2 - 2);
  uvec2 pixel = gl_GlobalInvocationID.xy * uvec2(32u >> TEXEL_LOG2, 1u);
  if (pixel.x >= area.width) return;

  uvec4 addresses = PixelAddresses(area, pixel);
#if TEXEL_LOG2 == 2
  uvec4 first = Load(addresses);
  uvec4 second = Load(PixelAddresses(area, pixel + uvec2(4u, 0u)));
#else
  uvec4 first = Load(addresses.xxyy + uvec4(0u, 1u, 0u, 1u));
  uvec4 second = Load(addresses.zzww + uvec4(0u, 1u, 0u, 1u));
#endif
  StoreTwoUnits(area, pixel, OrderChannels(first), OrderChannels(second));
}
