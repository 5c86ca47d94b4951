// Stands before each shader of the ambient occlusion.

#include "prismark/scene/screen_space/shaders/view_constants.glsl"

layout(binding = 0, std140, row_major) uniform GtaoConstants {
  GTAOConstants View;
  ivec4 SourceRect;   // The picture's origin and size.
  uvec4 WorkingSize;  // Without and with the padding.
  vec4 Params;        // The step, the sky test's sign and threshold, the mode.
  vec4 FadeDepth;     // x: where the occlusion has faded out; 0 for nowhere.
  mat4 Reprojection;
  vec4 DepthRange;      // The viewport's: its length and start.
  vec4 TemporalParams;  // The history's weight, and the last frame's depth unpacking.
  vec4 SmoothParams;    // The radius in pixels and in view units; cosines of full and no blending.
  vec4 SmoothSines;     // Of the same two angles, for a tap's distance from the surface.
};

#include "prismark/scene/screen_space/shaders/common.glsl"

// Noise lifts a term above 1, and the denoiser needs that to keep the mean.
const float kTermScale = 1.5;

bool IsSky(float stored) { return Params.y * stored >= Params.z; }

uvec4 PackTerm(float term) { return uvec4(uint(term * 255.0 + 0.5)); }

// Two bits for each of left, right, top and bottom.
float PackEdges(vec4 edges) {
  return dot(round(Saturate(edges) * 2.9), vec4(64.0, 16.0, 4.0, 1.0)) / 255.0;
}

vec4 UnpackEdges(float edges) { return vec4(uvec4(edges * 255.5) >> uvec4(6, 4, 2, 0) & 3u) / 3.0; }
