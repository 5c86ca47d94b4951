// Hands the guest's shader the indexes of a patch, and sets the patch's levels.
//
// ADAPTIVE        1 when the control points hold the edges' factors
// QUADS           1 for the quad domain, 0 for triangles
// CONTROL_POINTS  how many a patch has

layout(vertices = CONTROL_POINTS) out;

layout(location = 0) in float yu_input_value[];
layout(location = 0) patch out vec4 yu_out_patch_control_point_indices;

void SetLevels() {
#if ADAPTIVE && QUADS
  gl_TessLevelOuter[0] = yu_input_value[3];
  gl_TessLevelOuter[1] = yu_input_value[0];
  gl_TessLevelOuter[2] = yu_input_value[1];
  gl_TessLevelOuter[3] = yu_input_value[2];
  gl_TessLevelInner[0] = min(yu_input_value[2], yu_input_value[0]);
  gl_TessLevelInner[1] = min(yu_input_value[1], yu_input_value[3]);
#elif ADAPTIVE
  gl_TessLevelOuter[0] = yu_input_value[1];
  gl_TessLevelOuter[1] = yu_input_value[2];
  gl_TessLevelOuter[2] = yu_input_value[0];
  gl_TessLevelInner[0] = min(min(yu_input_value[2], yu_input_value[1]), yu_input_value[0]);
#else
  float factor = yu_system_cbuffer.yu_tessellation_factor_range_max;
  for (int i = 0; i < 3 + QUADS; ++i) gl_TessLevelOuter[i] = factor;
  for (int i = 0; i < 1 + QUADS; ++i) gl_TessLevelInner[i] = factor;
#endif
}

void main() {
  gl_out[gl_InvocationID].gl_Position = vec4(0.0);
  if (gl_InvocationID != 0) return;

  vec4 indexes = vec4(0.0);
#if ADAPTIVE
  indexes.x = yu_guest_index(uint(gl_PrimitiveID));
#else
  for (int i = 0; i < CONTROL_POINTS; ++i) indexes[i] = yu_input_value[i];
#endif
  yu_out_patch_control_point_indices = indexes;
  SetLevels();
}
