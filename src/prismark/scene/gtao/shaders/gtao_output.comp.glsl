// Brings the terms to the picture's resolution, clears the sky and fades them with distance.

layout(local_size_x = kGroupSize, local_size_y = kGroupSize) in;
layout(binding = 1) uniform usampler2D g_srcFinalAOTerm;
layout(binding = 2) uniform sampler2D g_srcOutputDepth;
layout(binding = 3) uniform sampler2D g_srcViewDepth;
layout(binding = 4, r32f) uniform writeonly image2D g_outOcclusion;

float Term(ivec2 pixel) { return float(texelFetch(g_srcFinalAOTerm, pixel, 0).x) / 255.0; }

float Upsample(ivec2 pixel, float depth) {
  float sum = 0.0, weights = 0.0;
  for (int corner = 0; corner < 4; ++corner) {
    ivec2 tap;
    float weight = UpsampleTap(g_srcViewDepth, pixel, depth, corner, tap);
    sum += weight * Term(tap);
    weights += weight;
  }
  return weights > 0.0 ? sum / weights : 1.0;
}

void main() {
  ivec2 pixel = ivec2(gl_GlobalInvocationID.xy);
  if (!InPicture(pixel)) return;
  float stored = texelFetch(g_srcOutputDepth, SourceRect.xy + pixel, 0).x;
  float visibility = 1.0;
  if (!IsSky(stored)) {
    float depth = ViewDepth(stored);
    visibility = Step() == 1 ? Term(pixel) : Upsample(pixel, depth);
    if (FadeDepth.x > 0.0) visibility = mix(1.0, visibility, Saturate(1.0 - depth / FadeDepth.x));
  }
  imageStore(g_outOcclusion, pixel, vec4(Saturate(visibility)));
}
