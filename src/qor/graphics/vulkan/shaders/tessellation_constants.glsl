// Precedes both tessellation shaders, which are compiled at run time. Mirrors YuSystemConstants.
// YU_CONSTANTS is "uniform", or "readonly buffer" where the constants are bound as storage buffers.
layout(std140, set = 1, binding = 0) YU_CONSTANTS YuSystemConstants {
  layout(offset = 8) uint yu_vertex_index_endian;
  layout(offset = 16) int yu_vertex_base_index;
  layout(offset = 496) uint yu_vertex_index_min;
  layout(offset = 500) uint yu_vertex_index_max;
  layout(offset = 504) float yu_tessellation_factor_range_min;
  layout(offset = 508) float yu_tessellation_factor_range_max;
} yu_system_cbuffer;

float yu_guest_index(uint index) {
  index = (index + uint(yu_system_cbuffer.yu_vertex_base_index)) & 0x00FFFFFFu;
  return float(min(max(index, yu_system_cbuffer.yu_vertex_index_min),
                   yu_system_cbuffer.yu_vertex_index_max));
}
