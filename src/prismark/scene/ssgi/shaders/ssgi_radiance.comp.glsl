// Makes the light that each working pixel sends, and its reduced levels.

layout(local_size_x = kGroupSize, local_size_y = kGroupSize) in;
layout(binding = 1) uniform sampler2D g_srcSceneColor;
layout(binding = 2) uniform sampler2D g_srcSourceDepth;
layout(binding = 3, rgba16f) uniform writeonly image2D g_outRadianceMIP0;
layout(binding = 4, rgba16f) uniform writeonly image2D g_outRadianceMIP1;
layout(binding = 5, rgba16f) uniform writeonly image2D g_outRadianceMIP2;
layout(binding = 6, rgba16f) uniform writeonly image2D g_outRadianceMIP3;
layout(binding = 7, rgba16f) uniform writeonly image2D g_outRadianceMIP4;

#define Texel vec3

vec3 Reduce(vec3 a, vec3 b, vec3 c, vec3 d) { return (a + b + c + d) * 0.25; }

void Store(int level, ivec2 pixel, vec3 light) {
  if (level == 0) imageStore(g_outRadianceMIP0, pixel, vec4(light, 1.0));
  if (level == 1) imageStore(g_outRadianceMIP1, pixel, vec4(light, 1.0));
  if (level == 2) imageStore(g_outRadianceMIP2, pixel, vec4(light, 1.0));
  if (level == 3) imageStore(g_outRadianceMIP3, pixel, vec4(light, 1.0));
  if (level == 4) imageStore(g_outRadianceMIP4, pixel, vec4(light, 1.0));
}

#include "prismark/scene/screen_space/shaders/pyramid.glsl"

// The sky counts as black: the scene's ambient light already stands for it.
vec3 MeanColor(ivec2 pixel) {
  int count = Step() * Step();
  vec3 sum = vec3(0.0);
  for (int i = 0; i < count; ++i) {
    ivec2 source = SourceRect.xy + ClampToPicture(ClampToWorkingArea(pixel) * Step() + Corner(i));
    if (!IsSky(texelFetch(g_srcSourceDepth, source, 0).x)) {
      sum += texelFetch(g_srcSceneColor, source, 0).rgb;
    }
  }
  return sum / count;
}

// What is brighter than ambient light can make it is in the sun, and brighter than the picture
// can show.
vec3 Radiance(ivec2 pixel) {
  vec3 light = ToLinear(MeanColor(pixel));
  float ceiling = Luma(max(AmbientLight.rgb, 0.0)) * pow(AmbientLight.w, 1.0 / ShapeParams.z);
  vec2 bounds = pow(vec2(ceiling, ceiling + max(0.15, ceiling)), vec2(ShapeParams.z));
  float sunlit = smoothstep(bounds.x, bounds.y, Luma(light));
  return light + light / max(Brightest(light), 1e-4) * ShapeParams.w * sunlit;
}

void main() {
  vec3 quad[4];
  for (int i = 0; i < 4; ++i) quad[i] = Radiance(ivec2(gl_GlobalInvocationID.xy) * 2 + Corner(i));
  BuildPyramid(quad);
}
