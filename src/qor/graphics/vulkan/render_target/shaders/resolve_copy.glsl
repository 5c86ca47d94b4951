// What the resolve copy shaders share: finding pixels in EDRAM, and storing texels of
// 2^TEXEL_LOG2 bytes in the guest's tiled layout.

#include "qor/graphics/texture/shaders/byte_order.glsl"
#include "qor/graphics/texture/shaders/tiling.glsl"
#include "resolve_area.glsl"

layout(local_size_x = 8, local_size_y = 8) in;

// draw_util::ResolveCopyShaderConstants.
layout(push_constant) uniform Constants {
  uint edram_info;
  uint coordinate_info;
  uint dest_info;
  uint dest_coordinate_info;
  uint dest_base;
};

layout(set = 0, binding = 0) readonly buffer Edram { uint edram[]; };

#if TEXEL_LOG2 < 2
#define Store uvec2
const uint kStoreLog2 = 3u;
#else
#define Store uvec4
const uint kStoreLog2 = 4u;
#endif
layout(set = 1, binding = 0) writeonly buffer Destination { Store destination[]; };

// xenos::ColorRenderTargetFormat.
const uint kSource8888 = 0u;
const uint kSource8888Gamma = 1u;
const uint kSource2101010 = 2u;
const uint kSource2101010Float = 3u;
const uint kSource1616 = 4u;
const uint kSource16161616 = 5u;
const uint kSource1616Float = 6u;
const uint kSource16161616Float = 7u;
const uint kSource2101010As10101010 = 10u;
const uint kSource2101010FloatAs16161616 = 12u;

// xenos::CopySampleSelect; lower values name one sample.
const uint kSamples01 = 4u;
const uint kSamples23 = 5u;
const uint kSamples0123 = 6u;

// xenos::Endian128, beyond those of xenos::Endian.
const uint kEndian8In64 = 4u;
const uint kEndian8In128 = 5u;

uint SourceFormat() { return Field(edram_info, 24, 4); }
uint SampleSelect() { return Field(dest_coordinate_info, 28, 3); }
bool SwapsRedAndBlue() { return Field(dest_info, 24, 1) != 0u; }

// The first pixel that holds something: with a resolution scale, the half-pixel offset leaves the
// ones before it undrawn.
uvec2 FirstDrawnPixel(Area area) {
#ifdef SCALED
  if (Field(edram_info, 29, 1) != 0u) return area.surface.scale >> 1u;
#endif
  return uvec2(0u);
}

// The addresses of the first selected sample of four pixels, from a multiple of four on.
uvec4 PixelAddresses(Area area, uvec2 pixel) {
  uvec2 first_drawn = FirstDrawnPixel(area);
  pixel.y = max(pixel.y, first_drawn.y);
  uvec4 steps = max(pixel.x + uvec4(0u, 1u, 2u, 3u), first_drawn.x) - pixel.x;

  // Resolves number samples column by column.
  uint select = SampleSelect();
  uint first_sample = select < kSamples01 ? select : select == kSamples23 ? 2u : 0u;
  uvec2 position = (area.origin + pixel) * area.surface.pixel_samples +
                   uvec2(first_sample >> 1u, first_sample & 1u);
  return SampleAddress(area.surface, position) +
         steps * (area.surface.pixel_samples.x * area.surface.sample_words);
}

uvec4 ToGuestByteOrder(uvec4 words) {
  uint endian = Field(dest_info, 0, 3);
  if (TEXEL_LOG2 >= 3 && endian == kEndian8In64) return EndianSwap32(words.yxwz, kEndian8In32);
  if (TEXEL_LOG2 >= 4 && endian == kEndian8In128) return EndianSwap32(words.wzyx, kEndian8In32);
  return EndianSwap32(words, endian);
}

// Byte offset in the binding of the texel that a pixel of the rectangle becomes.
uint TexelOffset(Area area, uvec2 pixel) {
  uvec2 origin = uvec2(Field(dest_coordinate_info, 20, 4), Field(dest_coordinate_info, 24, 4)) * 8u;
  uvec3 texel = uvec3(origin * area.surface.scale + pixel, Field(dest_info, 4, 3));
  bool is_3d = Field(dest_info, 3, 1) != 0u;
  uint pitch = Field(dest_coordinate_info, 0, 10) * 32u;
  uint height = Field(dest_coordinate_info, 10, 10) * 32u;
#ifdef SCALED
  uint inside_unit = (texel.x << TEXEL_LOG2) & ((1u << TiledUnitLog2(TEXEL_LOG2)) - 1u);
  return dest_base + inside_unit +
         ScaledTiledOffset(texel, area.surface.scale, is_3d, pitch, height, TEXEL_LOG2);
#else
  return dest_base + TiledOffset(texel, is_3d, pitch, height, TEXEL_LOG2);
#endif
}

void StoreAt(uint offset, uvec4 words) {
  destination[offset >> kStoreLog2] = Store(ToGuestByteOrder(words));
}

// Stores 32 bytes of texels, which tiling splits in two.
void StoreTwoUnits(Area area, uvec2 pixel, uvec4 first, uvec4 second) {
  uint offset = TexelOffset(area, pixel);
  StoreAt(offset, first);
#ifdef SCALED
  StoreAt(TexelOffset(area, pixel + uvec2(16u >> TEXEL_LOG2, 0u)), second);
#else
  StoreAt(offset + 32u, second);
#endif
}
