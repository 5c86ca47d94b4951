// Stands before each shader of the indirect lighting. Its images of light hold the light gathered
// and, in alpha, how much of the sky the pixel sees.

#include "prismark/scene/screen_space/shaders/view_constants.glsl"

layout(binding = 0, std140, row_major) uniform SsgiConstants {
  GTAOConstants View;
  ivec4 SourceRect;   // The picture's origin and size.
  uvec4 WorkingSize;  // Without and with the padding.
  vec4 Params;        // The step, 0, the radius, the thickness.
  vec4 GatherParams;  // Slices, steps, the largest radius in pixels, the light's gain.
  vec4 AmbientLight;  // As a picture value; w: the largest albedo, linear.
  vec4 ModeParams;    // The ambient share to take, the debug view, radiance levels, the blur's step.
  vec4 ExtraParams;   // 0, the noise index, whether there is a history, the new light's weight.
  mat4 Reprojection;
  vec4 DepthRange;    // The viewport's length and start, and the last frame's depth unpacking.
  vec4 ShapeParams;   // Further bounces, the largest darkening, gamma, sunlit surfaces' extra.
  vec4 DistanceFade;  // The limit (0 for none) and where the fade starts.
  vec4 SkyTest;       // Its sign and threshold.
};

#include "prismark/scene/screen_space/shaders/common.glsl"

const vec4 kNoLight = vec4(0.0, 0.0, 0.0, 1.0);

bool IsSky(float stored) { return SkyTest.x * stored >= SkyTest.y; }

float Luma(vec3 color) { return dot(color, vec3(0.2126, 0.7152, 0.0722)); }

float Brightest(vec3 color) { return max(color.r, max(color.g, color.b)); }

vec3 ToLinear(vec3 color) { return pow(max(color, 0.0), vec3(ShapeParams.z)); }

vec3 ToGamma(vec3 color) { return pow(max(color, 0.0), vec3(1.0 / ShapeParams.z)); }

bool BeyondLimit(vec3 position) {
  return DistanceFade.x > 0.0 && length(position) >= DistanceFade.x;
}
