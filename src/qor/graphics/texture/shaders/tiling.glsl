// The guest's tiled texture addressing, for the shaders that read or write guest textures.

// Byte offset of a block. `pitch` is in blocks of 2^block_log2 bytes.
uint TiledOffset2D(uvec2 p, uint pitch, uint block_log2) {
  uint macro = ((p.x >> 5u) + (p.y >> 5u) * ((pitch + 31u) >> 5u)) << (block_log2 + 7u);
  uint micro = ((p.x & 7u) + ((p.y & 14u) << 2u)) << block_log2;
  uint offset = macro + ((micro & ~15u) << 1u) + (micro & 15u) + ((p.y & 1u) << 4u);
  uint bank = (((p.y & 8u) >> 2u) + (p.x >> 3u)) & 3u;
  return ((offset & ~511u) << 3u) + ((p.y & 16u) << 7u) + ((offset & 448u) << 2u) + (bank << 6u) +
         (offset & 63u);
}

// Byte offset of a block. `pitch` and `height` are in blocks of 2^block_log2 bytes.
uint TiledOffset3D(uvec3 p, uint pitch, uint height, uint block_log2) {
  uint macro_row = (p.y >> 4u) + (p.z >> 2u) * ((height + 31u) >> 5u) * 2u;
  uint macro =
      (((p.x >> 5u) + macro_row * ((pitch + 31u) >> 5u)) << (block_log2 + 6u)) & 0x0FFFFFFFu;
  uint micro = ((p.x & 7u) + ((p.y & 6u) << 2u)) << block_log2;
  uint offset = (((macro << 1u) + (micro & ~15u)) << 1u) + ((p.z & 3u) << (block_log2 + 6u)) +
                (micro & 15u) + ((p.y & 1u) << 4u);
  uint phase = (p.y >> 3u) + (p.z >> 2u);
  uint bank = (((p.x >> 2u) & 6u) + 4u * phase) & 6u;
  return (offset & 63u) + ((offset & 448u) << 2u) + (bank << 5u) + ((phase & 1u) << 11u) +
         ((offset & ~511u) << 3u);
}

uint TiledOffset(uvec3 p, bool is_3d, uint pitch, uint height, uint block_log2) {
  return is_3d ? TiledOffset3D(p, pitch, height, block_log2)
               : TiledOffset2D(p.xy, pitch, block_log2);
}

// Log2 of the bytes of a unit: the blocks of one row that tiling keeps together.
uint TiledUnitLog2(uint block_log2) { return block_log2 == 0u ? 3u : 4u; }

// Byte offset, in resolution-scaled data, of the unit that starts at the scaled block `p`. Every
// guest unit is followed by the other units of its scale.x by scale.y area, column by column.
uint ScaledTiledOffset(uvec3 p, uvec2 scale, bool is_3d, uint pitch, uint height, uint block_log2) {
  uint unit_log2 = TiledUnitLog2(block_log2);
  uint blocks_log2 = unit_log2 - block_log2;
  uvec2 unit = uvec2(p.x >> blocks_log2, p.y);
  uvec2 guest_unit = unit / scale;
  uvec2 sub_unit = unit - guest_unit * scale;
  uvec3 guest_block = uvec3(guest_unit.x << blocks_log2, guest_unit.y, p.z);
  return TiledOffset(guest_block, is_3d, pitch, height, block_log2) * scale.x * scale.y +
         ((sub_unit.x * scale.y + sub_unit.y) << unit_log2);
}
