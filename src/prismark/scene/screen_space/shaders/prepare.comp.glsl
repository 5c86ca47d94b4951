// Picks the scene's stored depth for each working pixel; the last row and column fill the padding.

layout(local_size_x = kGroupSize, local_size_y = kGroupSize) in;
layout(binding = 1) uniform sampler2D g_srcSceneDepth;
layout(binding = 2, r32f) uniform writeonly image2D g_outRawDepth;

void main() {
  ivec2 pixel = ivec2(gl_GlobalInvocationID.xy);
  ivec2 source = SourceRect.xy + ClampToPicture(ClampToWorkingArea(pixel) * Step());
  imageStore(g_outRawDepth, pixel, texelFetch(g_srcSceneDepth, source, 0));
}
