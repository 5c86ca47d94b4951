#version 450

// Untiles, byte-swaps and converts one level of a guest texture into linear host rows. An
// invocation handles two neighbouring units of one block row.
//
// BLOCK_LOG2   log2 of the bytes of a guest block
// SCALED       defined when the source is resolution-scaled resolve data
// and one of
// CONVERT      a conversion that keeps the size
// WIDEN        a conversion that doubles the size
// DECODE       a decoder of 4x4 blocks, with TEXEL_BYTES, the size of a host texel

#include "block_decoders.glsl"
#include "byte_order.glsl"
#include "texel_conversions.glsl"
#include "tiling.glsl"

layout(local_size_x = 4, local_size_y = 32, local_size_z = 1) in;

#if BLOCK_LOG2 == 0
#define UNIT_LOG2 3
#define Unit uvec2
#else
#define UNIT_LOG2 4
#define Unit uvec4
#endif

// Mirrors TextureLoadConstants.
layout(push_constant) uniform YuTextureLoadConstants {
  uint flags;
  uint guest_offset;
  uint guest_pitch;
  uint guest_slice_pitch_rows;
  uint width_blocks;
  uint height_blocks;
  uint depth;
  uint host_offset;
  uint host_pitch;
  uint height_texels;
} level;

// Not `restrict`: a second pass may convert a buffer in place.
layout(std430, set = 0, binding = 0) writeonly buffer YuTextureLoadDest { uvec4 dest[]; };
layout(std430, set = 1, binding = 0) readonly buffer YuTextureLoadSource { Unit source[]; };

const uint kBlockLog2 = BLOCK_LOG2;
const uint kBlocksPerUnit = 1u << (UNIT_LOG2 - BLOCK_LOG2);

uint GuestAddress(uvec3 block) {
  bool is_3d = (level.flags & 2u) != 0u;
  uint pitch = level.guest_pitch;
  uint rows = level.guest_slice_pitch_rows;
#ifdef SCALED
  uvec2 scale = (uvec2(level.flags) >> uvec2(4u, 7u)) & 7u;
  return ScaledTiledOffset(block, scale, is_3d, pitch, rows, kBlockLog2);
#else
  if ((level.flags & 1u) != 0u) return TiledOffset(block, is_3d, pitch, rows, kBlockLog2);
  return (block.z * rows + block.y) * pitch + (block.x << kBlockLog2);
#endif
}

Unit LoadUnit(uvec3 block) {
  // The source may end with the row's last unit.
  if (block.x >= level.width_blocks) return Unit(0u);
  Unit unit = source[(level.guest_offset + GuestAddress(block)) >> UNIT_LOG2];
#if BLOCK_LOG2 == 1
  unit = EndianSwap16(unit, (level.flags >> 2u) & 3u);
#elif BLOCK_LOG2 > 1
  unit = EndianSwap32(unit, (level.flags >> 2u) & 3u);
#endif
  return unit;
}

uint DestIndex(uint row, uint byte_in_row) {
  return (level.host_offset + row * level.host_pitch + byte_in_row) >> 4u;
}

#if defined(CONVERT)

void Store(uvec3 block, Unit first, Unit second) {
  uint index = DestIndex(block.z * level.height_blocks + block.y, block.x << kBlockLog2);
#if BLOCK_LOG2 == 0
  dest[index] = CONVERT(uvec4(first, second));
#else
  dest[index] = CONVERT(first);
  dest[index + 1u] = CONVERT(second);
#endif
}

#elif defined(WIDEN)

void Store(uvec3 block, Unit first, Unit second) {
  uint index = DestIndex(block.z * level.height_blocks + block.y, block.x << (kBlockLog2 + 1u));
  dest[index] = uvec4(WIDEN(first.x), WIDEN(first.y));
  dest[index + 1u] = uvec4(WIDEN(first.z), WIDEN(first.w));
  dest[index + 2u] = uvec4(WIDEN(second.x), WIDEN(second.y));
  dest[index + 3u] = uvec4(WIDEN(second.z), WIDEN(second.w));
}

#else

const uint kBlocks = 2u * kBlocksPerUnit;

uvec2 PackWords(uvec4 texels) { return texels.xz | (texels.yw << 16u); }

void StoreRow(uint index, uvec4 texels[kBlocks]) {
#if TEXEL_BYTES == 4
  for (uint i = 0u; i < kBlocks; ++i) dest[index + i] = texels[i];
#elif TEXEL_BYTES == 2
  for (uint i = 0u; i < kBlocks / 2u; ++i) {
    dest[index + i] = uvec4(PackWords(texels[2u * i]), PackWords(texels[2u * i + 1u]));
  }
#else
  dest[index] = uvec4(PackBytes(texels[0]), PackBytes(texels[1]), PackBytes(texels[2]),
                      PackBytes(texels[3]));
#endif
}

void Store(uvec3 block, Unit first, Unit second) {
  for (uint row = 0u; row < 4u; ++row) {
    uint y = 4u * block.y + row;
    if (row != 0u && y >= level.height_texels) break;
#if BLOCK_LOG2 == 3
    uvec4 texels[] = {DECODE(first.xy, row), DECODE(first.zw, row), DECODE(second.xy, row),
                      DECODE(second.zw, row)};
#else
    uvec4 texels[] = {DECODE(first, row), DECODE(second, row)};
#endif
    StoreRow(DestIndex(block.z * level.height_texels + y, 4u * block.x * TEXEL_BYTES), texels);
  }
}

#endif

void main() {
  uvec3 block = gl_GlobalInvocationID * uvec3(2u * kBlocksPerUnit, 1u, 1u);
  if (block.x >= level.width_blocks || block.y >= level.height_blocks) return;
  Store(block, LoadUnit(block), LoadUnit(block + uvec3(kBlocksPerUnit, 0u, 0u)));
}
