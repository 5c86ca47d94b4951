#version 450

// Picks one host texel for each guest texel of a scaled resolve, for the guest to read. A work
// group writes one block of 1024 texels.
//
// The scaled buffer holds each unit of guest memory as scale.x columns of scale.y units. The units
// of a row, read one after the other, are the consecutive host texels of the guest's unit.

layout(local_size_x = 128) in;
layout(push_constant) uniform Constants {
  uvec2 yu_scale;
  uint yu_texel_size_log2;
  uint yu_length;  // Of the destination, in bytes.
  uint yu_source_offset;
  uint yu_half_pixel_offset;
};
layout(set = 0, binding = 0, std430) readonly buffer Source { uint yu_source[]; };
layout(set = 0, binding = 1, std430) writeonly buffer Destination { uint yu_destination[]; };

uint SourceAddress(uint address) {
  uint texel_size = 1u << yu_texel_size_log2;
  uint unit_size = texel_size == 1u ? 8u : 16u;
  uvec2 within_texel = yu_half_pixel_offset != 0u ? yu_scale >> 1 : uvec2(0);

  uint guest_texel = (address % unit_size) / texel_size;
  uint in_row = (guest_texel * yu_scale.x + within_texel.x) * texel_size + address % texel_size;
  uint column = address / unit_size * yu_scale.x + in_row / unit_size;
  return yu_source_offset + (column * yu_scale.y + within_texel.y) * unit_size + in_row % unit_size;
}

uint GatherWord(uint address) {
  if (yu_texel_size_log2 >= 2u) return yu_source[SourceAddress(address) / 4u];
  int bits = 8 << yu_texel_size_log2;
  uint word = 0u;
  for (int shift = 0; shift < 32; shift += bits) {
    uint source = SourceAddress(address + uint(shift / 8));
    word |= bitfieldExtract(yu_source[source / 4u], int(source % 4u) * 8, bits) << shift;
  }
  return word;
}

void main() {
  uint block_size = 1024u << yu_texel_size_log2;
  uint start = gl_WorkGroupID.x * block_size;
  uint end = min(start + block_size, yu_length);
  for (uint address = start + 4u * gl_LocalInvocationID.x; address < end;
       address += 4u * gl_WorkGroupSize.x) {
    yu_destination[address / 4u] = GatherWord(address);
  }
}
