// A 3 x 3 blur that stops at edges. Each thread does two pixels side by side, which share most of
// their neighbours. The last pass (GTAO_DENOISE_FINAL) blurs less and undoes the terms' scale.

layout(local_size_x = kGroupSize, local_size_y = kGroupSize) in;
layout(binding = 1) uniform usampler2D g_srcWorkingAOTerm;
layout(binding = 2) uniform sampler2D g_srcWorkingEdges;
layout(binding = 3, r32ui) uniform writeonly uimage2D g_outFinalAOTerm;

// Rows of four pixels, from the one above and to the left of the thread's first.
struct Window {
  vec4 above, middle, below;
};

// Takes four gathers: top left, top right, bottom left, bottom right.
Window MakeWindow(vec4 a, vec4 b, vec4 c, vec4 d) {
  return Window(vec4(a.wz, b.wz), vec4(a.xy, b.xy), vec4(c.wz, d.wz));
}

#define GatherWindow(image, uv)                                   \
  MakeWindow(vec4(textureGather(image, uv)),                      \
             vec4(textureGatherOffset(image, uv, ivec2(2, 0))),   \
             vec4(textureGatherOffset(image, uv, ivec2(0, 2))),   \
             vec4(textureGatherOffset(image, uv, ivec2(2, 2))))

// Of the middle row's pixel `x`.
float Denoise(Window terms, Window edges, int x) {
  vec4 left = UnpackEdges(edges.middle[x - 1]), right = UnpackEdges(edges.middle[x + 1]);
  vec4 top = UnpackEdges(edges.above[x]), bottom = UnpackEdges(edges.below[x]);
  vec4 sides = UnpackEdges(edges.middle[x]) * vec4(left.y, right.x, top.w, bottom.z);
  // A pixel with edges nearly all round lets some light leak in, or it would flicker.
  sides = Saturate(sides + Saturate(1.5 - dot(sides, vec4(1.0))) / 1.5 * 0.5);
  // Top left, top right, bottom left and bottom right can each be reached in two ways.
  vec4 corners = 0.85 * 0.5 * (sides.xyxy * vec4(left.z, right.z, left.w, right.w) +
                               sides.zzww * vec4(top.xy, bottom.xy));
  float own = GTAO_DENOISE_FINAL == 1 ? View.DenoiseBlurBeta : View.DenoiseBlurBeta / 5.0;

  vec4 side_terms = vec4(terms.middle[x - 1], terms.middle[x + 1], terms.above[x], terms.below[x]);
  vec4 corner_terms =
      vec4(terms.above[x - 1], terms.above[x + 1], terms.below[x - 1], terms.below[x + 1]);
  float sum = own * terms.middle[x] + dot(sides, side_terms) + dot(corners, corner_terms);
  float mean = sum / (own + dot(sides + corners, vec4(1.0))) / 255.0;
  return GTAO_DENOISE_FINAL == 1 ? mean * kTermScale : mean;
}

void main() {
  ivec2 pixel = ivec2(gl_GlobalInvocationID.xy) * ivec2(2, 1);
  vec2 uv = vec2(pixel) * View.ViewportPixelSize;
  Window terms = GatherWindow(g_srcWorkingAOTerm, uv);
  Window edges = GatherWindow(g_srcWorkingEdges, uv);
  imageStore(g_outFinalAOTerm, pixel, PackTerm(Denoise(terms, edges, 1)));
  imageStore(g_outFinalAOTerm, pixel + ivec2(1, 0), PackTerm(Denoise(terms, edges, 2)));
}
