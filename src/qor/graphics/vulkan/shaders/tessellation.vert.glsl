// Gives each control point one value.
//
// ADAPTIVE  1 when the index buffer holds the edges' factors, as floats, in place of indexes

layout(location = 0) out float yu_out_value;

uint yu_swap_8_in_16(uint value) {
  return ((value << 8u) & 0xFF00FF00u) | ((value >> 8u) & 0x00FF00FFu);
}

uint yu_swap_16_in_32(uint value) { return (value << 16u) | (value >> 16u); }

void main() {
  uint value = uint(gl_VertexIndex);
  uint endian = yu_system_cbuffer.yu_vertex_index_endian;
  if (endian == 1u || endian == 2u) value = yu_swap_8_in_16(value);
  if (endian == 2u || endian == 3u) value = yu_swap_16_in_32(value);
#if ADAPTIVE
  yu_out_value =
      min(max(uintBitsToFloat(value) + 1.0, yu_system_cbuffer.yu_tessellation_factor_range_min),
          yu_system_cbuffer.yu_tessellation_factor_range_max);
#else
  yu_out_value = yu_guest_index(value);
#endif
}
