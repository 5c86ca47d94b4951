// The visibility as grey, which the blend state multiplies into the scene or shows as it is.

layout(binding = 1) uniform sampler2D g_srcOcclusion;
layout(location = 0) out vec4 out_color;

void main() {
  ivec2 pixel = ivec2(gl_FragCoord.xy) - SourceRect.xy;
  out_color = vec4(vec3(InPicture(pixel) ? texelFetch(g_srcOcclusion, pixel, 0).x : 1.0), 1.0);
}
