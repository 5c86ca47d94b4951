// A fixed load of arithmetic and scattered texture reads.
layout(local_size_x = 8, local_size_y = 8) in;

layout(set = 0, binding = 0) uniform sampler2D g_src;
layout(set = 0, binding = 1, rgba8) uniform writeonly image2D g_dst;

void main() {
  ivec2 p = ivec2(gl_GlobalInvocationID.xy);
  vec4 v = vec4(p, p) * 0.001 + vec4(0.1, 0.2, 0.3, 0.4);
  vec4 sum = vec4(0.0);
  for (int i = 0; i < 256; ++i) {
    v = fract(fma(v, vec4(1.0001, 0.9997, 1.0003, 0.9999), vec4(0.37, 0.11, 0.53, 0.29)));
    if (i % 8 == 0) sum += texelFetch(g_src, (p * 7 + i * ivec2(13, 29)) & 511, 0);
  }
  imageStore(g_dst, p, v * 0.5 + sum * 0.002);
}
