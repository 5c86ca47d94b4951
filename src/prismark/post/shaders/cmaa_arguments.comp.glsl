#version 450
// Turns a counter into the size of the next indirect dispatch. The dispatch's own shape says which:
// two groups across for the candidates pass, two down for the apply pass.

#include "cmaa_common.glsl"

layout(local_size_x = 1) in;

layout(set = 0, binding = 2, std430) writeonly buffer CmaaArgs { uvec3 g_args; };

void main() {
  if (gl_WorkGroupID.x == 1u) {
    uint count = min(g_control[kCandidateCount], c_candidates_max);
    g_args = uvec3((count + 127u) / 128u, 1u, 1u);
    g_control[kPassElements] = count;
  } else if (gl_WorkGroupID.y == 1u) {
    uint count = min(g_control[kLocationCount], c_locations_max);
    g_args = uvec3(1u, (count + 31u) / 32u, 1u);
    g_control[kPassElements] = count;
    g_control[kCandidateCount] = 0u;
    g_control[kLocationCount] = 0u;
    g_control[kItemCount] = 0u;
  }
}
